// Stopping a running transfer from another thread: a token the transfer
// watches, and the table that finds a transfer's token by its id.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kelvor::sftp {

// The error of a transfer stopped by its token.
inline constexpr const char* kCancelledText = "transfer cancelled";

class CancelToken {
 public:
  CancelToken() = default;
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  // Marks the token cancelled and runs every registered wake-up once.
  // Idempotent; thread-safe; does not wait for the transfer.
  void cancel();
  bool cancelled() const;

  // Runs `wake` on cancel() (at once when already cancelled) for as long as
  // the returned handle lives; its destructor waits for a wake-up running on
  // another thread. `wake` must not block.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept : token_(o.token_), id_(o.id_) { o.token_ = nullptr; }
    Subscription& operator=(Subscription&&) = delete;
    ~Subscription();

   private:
    friend class CancelToken;
    Subscription(const CancelToken* t, int id) : token_(t), id_(id) {}
    const CancelToken* token_ = nullptr;
    int id_ = 0;
  };
  Subscription onCancel(std::function<void()> wake) const;

 private:
  mutable std::mutex mu_;
  bool cancelled_ = false;                              // under mu_
  mutable int nextId_ = 1;                              // under mu_
  mutable std::map<int, std::function<void()>> wakes_;  // under mu_
};

// Running transfers by the id their caller gave them. Thread-safe.
class TransferRegistry {
 public:
  // Registers a transfer for the lifetime of the returned handle. Two
  // transfers under one id are both cancelled by it.
  class Entry {
   public:
    Entry(TransferRegistry& r, std::string id);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    const CancelToken& token() const { return *token_; }

   private:
    TransferRegistry& registry_;
    std::multimap<std::string, std::shared_ptr<CancelToken>>::iterator it_;
    std::shared_ptr<CancelToken> token_;
  };

  // Cancels the transfers running under `id`; false when there is none (an
  // unknown or finished id, which is not an error).
  bool cancel(const std::string& id);

 private:
  std::mutex mu_;
  std::multimap<std::string, std::shared_ptr<CancelToken>> running_;  // under mu_
};

}  // namespace kelvor::sftp

// Further SSH connections to a session's host that its large transfers
// spread their SFTP channels over: on a fast link the server's one process
// per connection is what bounds a transfer, and each connection is another.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/result.h"
#include "sftp/session.h"
#include "ssh/connection.h"

namespace kelvor::app {

// The most connections a large transfer may use, the session's own included.
inline constexpr std::size_t kMaxTransferConnections = 3;

// The "sftp_connections" setting as a count: "2" and "3" as such, larger
// numbers 3, anything else (missing, empty, not a number, below 2) 1.
std::size_t transferConnectionsOf(const std::string& setting);

// Shared (std::make_shared): the openers it hands out keep it alive.
class ExtraConnections : public std::enable_shared_from_this<ExtraConnections> {
 public:
  // A fresh login to the host that never asks the user anything; its error
  // carries no secret.
  using Dialer = std::function<Result<std::unique_ptr<ssh::Connection>>()>;

  // `main` is the session's own connection, which carries its SFTP session.
  explicit ExtraConnections(std::shared_ptr<ssh::Connection> main) : main_(std::move(main)) {}
  // Closes whatever is still open.
  ~ExtraConnections() { close(); }
  ExtraConnections(const ExtraConnections&) = delete;
  ExtraConnections& operator=(const ExtraConnections&) = delete;

  // Makes `count` extra connections (at most kMaxTransferConnections - 1)
  // live: drops the ones that died and dials the missing ones side by side,
  // with no lock held while they dial (a second caller meanwhile waits for
  // those dials instead of dialling again). A failed dial is logged once
  // (`host` names it) and not tried again for this session's life: the
  // channels then stay on the session's own connection. Blocking; answers how
  // many are live.
  std::size_t ensure(std::size_t count, const Dialer& dial, const std::string& host);
  // True when `count` extra connections are live, or when a dial failed
  // before (so ensure would dial nothing).
  bool settled(std::size_t count) const;

  // Opens SFTP channels for more transfer clients, each on whichever of the
  // session's own connection and the first `count` extra ones carries the
  // fewest of them (the session's own channel counts for its connection);
  // on the session's own when an extra one is gone or refuses the channel.
  sftp::ChannelOpener opener(std::size_t count);

  // Extra connections live, and SFTP channels open on them. For tests and
  // diagnostics. Thread-safe.
  std::size_t liveConnections() const;
  std::size_t channelsOnExtras() const;

  // Closes every extra connection; later ensure calls dial nothing and
  // channels go to the session's own connection. Idempotent; blocking.
  void close();

 private:
  // The connection the next channel goes on, counted for it already.
  struct Pick {
    std::shared_ptr<ssh::Connection> conn;
    std::shared_ptr<std::atomic<int>> channels;
  };
  Pick pick(std::size_t count);

  struct Slot {
    std::shared_ptr<ssh::Connection> conn;
    std::shared_ptr<std::atomic<int>> channels = std::make_shared<std::atomic<int>>(0);
  };

  std::shared_ptr<ssh::Connection> main_;
  std::shared_ptr<std::atomic<int>> mainChannels_ = std::make_shared<std::atomic<int>>(1);
  mutable std::mutex mu_;  // guards everything below; never held across a dial or a channel open
  std::condition_variable dialled_;
  std::vector<Slot> slots_;  // the live ones first, in the order they were dialled
  bool dialling_ = false;
  bool failed_ = false;  // a dial failed: none is tried again
  bool closed_ = false;
};

}  // namespace kelvor::app

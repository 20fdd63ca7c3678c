/*
 * Lets one thread stop transfers running on another. An Entry lists its token in the registry
 * under an id; cancelling that id sets the flag in each matching token and runs the wake-ups
 * subscribed to it. The registry and each token have their own mutex.
 */
#include "sftp/cancel.h"

#include <utility>
#include <vector>

namespace kelvor::sftp {

void CancelToken::cancel() {
  // Wake-ups run under mu_: a Subscription being dropped meanwhile waits for
  // them, so none runs after its owner has gone.
  std::lock_guard<std::mutex> lk(mu_);
  if (cancelled_) return;
  cancelled_ = true;
  // Since mu_ is held, a wake-up must not call back into this token or drop one of its
  // Subscriptions: the mutex is not recursive.
  for (auto& [id, wake] : wakes_) wake();
}

bool CancelToken::cancelled() const {
  std::lock_guard<std::mutex> lk(mu_);
  return cancelled_;
}

CancelToken::Subscription CancelToken::onCancel(std::function<void()> wake) const {
  std::lock_guard<std::mutex> lk(mu_);
  // Testing and registering under one lock means a cancel() cannot slip in between and miss this
  // wake-up. The empty handle returned here has nothing to unregister.
  if (cancelled_) {
    wake();
    return {};
  }
  const int id = nextId_++;
  wakes_.emplace(id, std::move(wake));
  return Subscription(this, id);
}

CancelToken::Subscription::~Subscription() {
  if (!token_) return;
  // Uses the token through a raw pointer, so the token must outlive the handle.
  std::lock_guard<std::mutex> lk(token_->mu_);
  token_->wakes_.erase(id_);
}

TransferRegistry::Entry::Entry(TransferRegistry& r, std::string id)
    : registry_(r), token_(std::make_shared<CancelToken>()) {
  std::lock_guard<std::mutex> lk(r.mu_);
  it_ = r.running_.emplace(std::move(id), token_);
}

TransferRegistry::Entry::~Entry() {
  std::lock_guard<std::mutex> lk(registry_.mu_);
  // Erasing by iterator removes just this transfer; erasing by id would also drop another one
  // sharing it.
  registry_.running_.erase(it_);
}

bool TransferRegistry::cancel(const std::string& id) {
  // Shared ownership keeps the tokens alive if their entries end meanwhile, so the wake-ups can
  // run without holding the registry's lock.
  std::vector<std::shared_ptr<CancelToken>> tokens;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto [from, to] = running_.equal_range(id);
    for (auto it = from; it != to; ++it) tokens.push_back(it->second);
  }
  for (auto& t : tokens) t->cancel();
  return !tokens.empty();
}

}  // namespace kelvor::sftp

/*
 * Spreads SFTP channels over a session's own connection and a few extra ones. Callers first have
 * the extras dialled, then take an opener, which picks the least loaded connection for each new
 * channel and falls back to the session's own. Load is a shared atomic counter per connection,
 * raised when a connection is picked and lowered when the wrapped channel is destroyed. One mutex
 * guards the list and its flags, and is released around dialling and closing, which may block.
 */
#include "app/extra_connections.h"

#include <algorithm>
#include <thread>

#include "common/log.h"
#include "sftp/ssh_transport.h"

namespace kelvor::app {
namespace {

// An SFTP channel counted for the connection it runs on while its client holds it.
class CountedChannel : public sftp::ByteChannel {
 public:
  CountedChannel(std::shared_ptr<sftp::ByteChannel> inner, std::shared_ptr<std::atomic<int>> count)
      : inner_(std::move(inner)), count_(std::move(count)) {}
  // Only gives back a count that was raised before the wrapper was made. close() leaves it alone,
  // so a closed channel still counts until its last holder lets go.
  ~CountedChannel() override { --*count_; }
  Status write(std::string bytes) override { return inner_->write(std::move(bytes)); }
  void close() override { inner_->close(); }

 private:
  std::shared_ptr<sftp::ByteChannel> inner_;
  // Shared with the slot, so lowering it stays valid after the slot has been erased.
  std::shared_ptr<std::atomic<int>> count_;
};

std::shared_ptr<sftp::ByteChannel> counted(std::shared_ptr<sftp::ByteChannel> ch,
                                           std::shared_ptr<std::atomic<int>> count) {
  return std::make_shared<CountedChannel>(std::move(ch), std::move(count));
}

}  // namespace

// Works on the digits without parsing the whole number, so a very long one can't overflow. Leading
// zeros are skipped: "02" gives 2, "007" gives 3, "10" gives 3 and "000" gives 1.
std::size_t transferConnectionsOf(const std::string& setting) {
  if (setting.empty() || !std::all_of(setting.begin(), setting.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 1;
  }
  const std::size_t first = setting.find_first_not_of('0');
  if (first == std::string::npos) return 1;
  // Any number of two digits or more is above the most.
  if (setting.size() - first > 1) return kMaxTransferConnections;
  const std::size_t n = static_cast<std::size_t>(setting[first] - '0');
  return n < 2 ? 1 : std::min(n, kMaxTransferConnections);
}

std::size_t ExtraConnections::ensure(std::size_t count, const Dialer& dial, const std::string& host) {
  count = std::min(count, kMaxTransferConnections - 1);
  std::vector<std::shared_ptr<ssh::Connection>> dead;
  std::unique_lock lk(mu_);
  // The list is examined only after this wait, so connections another caller has just dialled are
  // counted and not dialled again.
  dialled_.wait(lk, [this] { return !dialling_; });
  if (closed_) return 0;
  std::erase_if(slots_, [&dead](const Slot& s) {
    if (s.conn->alive()) return false;
    dead.push_back(s.conn);
    return true;
  });
  // With `count` 2 and one live slot, one is missing; after an earlier failure nothing is.
  const std::size_t missing = failed_ || slots_.size() >= count ? 0 : count - slots_.size();
  if (missing == 0) {
    const std::size_t live = slots_.size();
    lk.unlock();
    for (auto& c : dead) c->close();
    return live;
  }
  // Set before unlocking: this is what makes other callers wait while the mutex is free.
  dialling_ = true;
  lk.unlock();
  for (auto& c : dead) c->close();
  dead.clear();

  // Side by side: each is a whole login, several round trips.
  std::vector<std::shared_ptr<ssh::Connection>> made(missing);
  // Each thread writes only its own index and all are joined before the reads, so neither vector
  // needs a lock.
  std::vector<std::string> errors(missing);
  {
    std::vector<std::thread> dials;
    for (std::size_t i = 0; i < missing; i++) {
      dials.emplace_back([&dial, &made, &errors, i] {
        Result<std::unique_ptr<ssh::Connection>> r = dial();
        if (r) {
          made[i] = std::move(r).value();
        } else {
          errors[i] = r.error();
        }
      });
    }
    for (auto& t : dials) t.join();
  }
  std::erase(made, nullptr);
  std::string error;
  for (auto& e : errors) {
    if (error.empty()) error = std::move(e);
  }
  // Covers a dial that gave neither a connection nor an error text.
  if (made.size() < missing && error.empty()) error = "the dial failed";

  lk.lock();
  dialling_ = false;
  // Read before failed_ is set below, so only the first failure is logged.
  const bool reportFailure = !error.empty() && !failed_;
  if (!error.empty()) failed_ = true;
  // close() ran during the dials and could not see these connections, so they are closed here.
  if (closed_) {
    dead = std::move(made);
  } else {
    for (auto& c : made) slots_.push_back(Slot{std::move(c)});
  }
  const std::size_t live = slots_.size();
  dialled_.notify_all();
  lk.unlock();
  for (auto& c : dead) c->close();
  if (reportFailure) {
    logLine("sftp", "an extra connection to " + host + " could not be made (" + error +
                        "); large transfers keep to the session's own connection");
  }
  return live;
}

bool ExtraConnections::settled(std::size_t count) const {
  count = std::min(count, kMaxTransferConnections - 1);
  std::lock_guard lk(mu_);
  if (closed_ || failed_) return true;
  if (slots_.size() < count) return false;
  // The size test above keeps this range inside the list.
  return std::all_of(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(count),
                     [](const Slot& s) { return s.conn->alive(); });
}

// Raises the chosen counter under the lock, so concurrent picks see each other's choice. With
// counts 1 (own), 0 and 0, three picks go to the first extra, the second extra, then the session's
// own on the 1-1-1 tie.
ExtraConnections::Pick ExtraConnections::pick(std::size_t count) {
  std::lock_guard lk(mu_);
  Pick best{main_, mainChannels_};
  int least = mainChannels_->load();
  // Ties go to the connection listed first, the session's own before the others.
  for (std::size_t i = 0; !closed_ && i < std::min(count, slots_.size()); i++) {
    const Slot& s = slots_[i];
    if (s.conn->alive() && s.channels->load() < least) {
      best = Pick{s.conn, s.channels};
      least = s.channels->load();
    }
  }
  ++*best.channels;
  return best;
}

sftp::ChannelOpener ExtraConnections::opener(std::size_t count) {
  std::shared_ptr<ExtraConnections> self = shared_from_this();
  return [self, count](std::shared_ptr<sftp::Client> c) -> Result<std::shared_ptr<sftp::ByteChannel>> {
    Pick p = self->pick(count);
    if (p.conn != self->main_) {
      // Passes a copy of `c`, as the fallback below needs it again.
      auto ch = sftp::subsystemOpener(p.conn)(c);
      if (ch) return counted(std::move(ch).value(), p.channels);
      // Gone meanwhile, or it refuses more channels: the session's own takes it.
      --*p.channels;
      // Moves the count made by pick() to the connection that will now carry the channel.
      ++*self->mainChannels_;
    }
    auto ch = sftp::subsystemOpener(self->main_)(std::move(c));
    if (!ch) {
      // No wrapper exists to give the count back, so it is undone here.
      --*self->mainChannels_;
      return ch;
    }
    return counted(std::move(ch).value(), self->mainChannels_);
  };
}

std::size_t ExtraConnections::liveConnections() const {
  std::lock_guard lk(mu_);
  return static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.conn->alive(); }));
}

std::size_t ExtraConnections::channelsOnExtras() const {
  std::lock_guard lk(mu_);
  int n = 0;
  for (const Slot& s : slots_) n += s.channels->load();
  return static_cast<std::size_t>(n);
}

void ExtraConnections::close() {
  std::vector<Slot> open;
  {
    std::lock_guard lk(mu_);
    closed_ = true;
    // Emptying the list under the lock lets the closing run without it, and a second call finds
    // nothing to close.
    open.swap(slots_);
  }
  for (auto& s : open) s.conn->close();
}

}  // namespace kelvor::app

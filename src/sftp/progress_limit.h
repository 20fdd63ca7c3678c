// Progress reports of a transfer at a rate a page can take: at most one per
// interval, but always the first and the last (done == total). Safe when the
// parallel channels of one transfer report at the same time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace kelvor::sftp {

// About twenty reports a second.
inline constexpr std::chrono::milliseconds kProgressInterval{50};

template <class Clock = std::chrono::steady_clock>
std::function<void(int64_t, int64_t)> limitProgress(std::function<void(int64_t, int64_t)> report,
                                                    std::chrono::milliseconds interval = kProgressInterval) {
  struct State {
    std::mutex mu;
    bool any = false;
    int64_t lastDone = -1;
    typename Clock::time_point last{};
  };
  auto st = std::make_shared<State>();
  return [st, report = std::move(report), interval](int64_t done, int64_t total) {
    {
      std::lock_guard<std::mutex> lock(st->mu);
      const auto now = Clock::now();
      const bool final = done >= total;
      if (st->any && !final && now - st->last < interval) return;
      if (st->any && final && st->lastDone == done) return;  // the end once
      st->any = true;
      st->last = now;
      st->lastDone = done;
    }
    report(done, total);
  };
}

}  // namespace kelvor::sftp

// A delay line on loopback: a TCP proxy that holds every chunk for a set
// one-way delay in each direction and, optionally, moves at most a set rate
// through a bottleneck with a buffer of one bandwidth-delay product (a link
// whose router queues, rather than drops, what exceeds its rate). Used by
// bench/delay_line.sh and by tests that need a long link.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvor::bench {

struct LinkShape {
  std::chrono::microseconds oneWay{0};  // added to each direction: RTT = 2 × oneWay
  double bytesPerSecond = 0;            // per direction; 0: no limit
};

class DelayLine {
 public:
  // Listens on 127.0.0.1 (a free port) and forwards every connection to
  // 127.0.0.1:targetPort through the shaped link. Throws std::runtime_error
  // when it cannot listen.
  DelayLine(int targetPort, LinkShape shape);
  // Stops listening and ends every connection.
  ~DelayLine();
  DelayLine(const DelayLine&) = delete;
  DelayLine& operator=(const DelayLine&) = delete;

  int port() const { return port_; }
  // Cuts every connection open now (both ends see it closed), as a dying
  // link or server would.
  void cutAll();
  // Connections accepted so far.
  int accepted() const { return accepted_.load(); }

  // The round trip of one byte through a line of this shape, median of n,
  // in milliseconds: what the line really gives.
  static double measureRttMs(LinkShape shape, int n = 20);

 private:
  struct Pipe;
  void acceptLoop();

  int targetPort_;
  LinkShape shape_;
  int listenFd_ = -1;
  int stopFd_ = -1;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::shared_ptr<Pipe>> pipes_;  // under mu_
};

}  // namespace kelvor::bench

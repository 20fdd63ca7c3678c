// An in-process SFTP peer for the cases a real sftp-server never produces:
// replies out of order, short reads, malformed or oversized packets. It runs
// its own thread, which plays the transport's reader thread.
#pragma once

#include <condition_variable>
#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sftp/client.h"
#include "sftp/packet.h"

#include <gtest/gtest.h>

namespace kelvor::sftp::testing {

// One request as the peer decoded it.
struct Request {
  PacketType type = PacketType::Init;
  uint32_t id = 0;
  std::string body;  // type byte onwards
};

class ScriptedPeer : public ByteChannel {
 public:
  // Called on the peer thread for every request after INIT; answer through
  // send() (or not at all).
  using Handler = std::function<void(ScriptedPeer& peer, const Request& req)>;

  ScriptedPeer(const std::shared_ptr<Client>& client, Handler handler, uint32_t version = kProtocolVersion)
      : client_(client), handler_(std::move(handler)), version_(version) {
    thread_ = std::thread([this] { run(); });
  }
  ~ScriptedPeer() override { stop(); }

  // Ends the peer thread. Call from the test thread before dropping the
  // client, so that the peer thread is never the client's last owner.
  void stop() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  Status write(std::string bytes) override {
    std::lock_guard<std::mutex> lk(mu_);
    if (closed_) return Error{"channel closed"};
    queue_.push_back(std::move(bytes));
    cv_.notify_all();
    return {};
  }
  void close() override {
    std::lock_guard<std::mutex> lk(mu_);
    closed_ = true;
    cv_.notify_all();
  }

  // Peer thread only: hands bytes to the client as received data.
  void send(const std::string& bytes) {
    if (auto c = client_.lock()) c->onData(bytes);
  }
  // Peer thread only: ends the stream.
  void end(const std::string& reason) {
    if (auto c = client_.lock()) c->onClosed(reason);
  }
  // Requests the client still waits for.
  std::size_t clientInFlight() {
    auto c = client_.lock();
    return c ? c->inFlight() : 0;
  }

  bool closedByClient() {
    std::lock_guard<std::mutex> lk(mu_);
    return closed_;
  }

  // Transport writes and requests (after INIT) received so far.
  int writes() {
    std::lock_guard<std::mutex> lk(mu_);
    return writes_;
  }
  int requests() {
    std::lock_guard<std::mutex> lk(mu_);
    return requests_;
  }

  // Extensions announced in VERSION; set before the client starts.
  void announce(std::vector<ExtensionPair> extensions) { extensions_ = std::move(extensions); }

 private:
  void run() {
    for (;;) {
      std::string bytes;
      {
        std::unique_lock<std::mutex> lk(mu_);
        cv_.wait(lk, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        bytes = std::move(queue_.front());
        queue_.pop_front();
        writes_++;
      }
      // One write may carry several requests (the client batches them).
      std::vector<std::string> bodies;
      (void)frames_.feed(bytes, [&](std::string_view body) { bodies.emplace_back(body); });
      for (std::string& body : bodies) {
        Request req;
        req.body = std::move(body);
        PacketReader r(req.body);
        uint8_t type = 0;
        r.u8(type);
        req.type = static_cast<PacketType>(type);
        if (req.type == PacketType::Init) {
          if (version_ != 0) send(encodeVersion(version_, extensions_));
          continue;
        }
        r.u32(req.id);
        {
          std::lock_guard<std::mutex> lk(mu_);
          requests_++;
        }
        handler_(*this, req);
      }
    }
  }

  std::weak_ptr<Client> client_;  // the client owns us while it is open
  Handler handler_;
  uint32_t version_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;
  FrameReader frames_;  // peer thread only
  std::vector<ExtensionPair> extensions_;
  int writes_ = 0;    // under mu_
  int requests_ = 0;  // under mu_
  bool closed_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// A client started against a scripted peer; both are stopped at scope exit.
struct Connected {
  std::shared_ptr<ScriptedPeer> peer;
  std::shared_ptr<Client> client;
  ~Connected() {
    if (client) client->close("test over");
    if (peer) peer->stop();
  }
};

inline Connected connect(ScriptedPeer::Handler handler, std::vector<ExtensionPair> extensions = {}) {
  Connected c;
  c.client = std::make_shared<Client>();
  c.peer = std::make_shared<ScriptedPeer>(c.client, std::move(handler));
  c.peer->announce(std::move(extensions));
  Status st = c.client->start(c.peer, std::chrono::seconds(10));
  EXPECT_TRUE(st.ok()) << st.error();
  return c;
}

// n bytes of seeded noise.
inline std::string pattern(std::size_t n, unsigned seed = 42) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

inline std::string readLocal(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace kelvor::sftp::testing

// Shared helpers for the SSH tests: a per-suite sshd, dial configs, and a
// channel output collector that tests wait on with deadlines.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "fixture/fixture_dial.h"
#include "fixture/sshd_fixture.h"
#include "ssh/channel.h"
#include "ssh/client.h"
#include "ssh/connection.h"
#include "support/loopback.h"

namespace kelvor::testing {

// One sshd per test suite (per process under ctest).
class SshdSuite : public ::testing::Test {
 protected:
  // The suite takes the fixture over from its smart pointer and holds it until TearDownTestSuite
  // deletes it. If the start fails, the assertion returns early and server_ stays null.
  static void SetUpTestSuite() {
    auto f = SshdFixture::start();
    ASSERT_TRUE(f.ok()) << f.error();
    server_ = std::move(f).value().release();
  }
  static void TearDownTestSuite() {
    delete server_;
    // The pointer is shared by all suites derived from this class, so it is cleared for the next
    // one in the same process.
    server_ = nullptr;
  }
  // Fails each test of a suite whose server did not start, before its body can dereference the
  // null pointer.
  void SetUp() override { ASSERT_NE(server_, nullptr) << "sshd fixture did not start"; }

  static SshdFixture& server() { return *server_; }

  static ssh::DialConfig config(const std::string& authType) {
    ssh::DialConfig c = fixtureDialConfig(*server_, authType);
    // Tests set the key they want; the password is there for every kind.
    c.keyFile.clear();
    c.password = server_->password();
    return c;
  }

  // A host-key check that accepts exactly the fixture's keys.
  static ssh::HostKeyCheck fixtureKeys() {
    // Captures nothing and reads server_ when it is called, so a check that runs after the
    // teardown refuses the key. Host and port are ignored.
    return [](const std::string&, int, const ssh::HostKey& key) -> Status {
      if (server_ && server_->isHostKey(key)) return {};
      return Error{"knownhosts: key is unknown"};
    };
  }

  // Returns null after a recorded failure, because a function with a result cannot use ASSERT.
  // Callers have to test the pointer before using it.
  static std::unique_ptr<ssh::Connection> dialPassword() {
    auto c = ssh::dial(config("password"), fixtureKeys());
    EXPECT_TRUE(c.ok()) << c.error();
    return c.ok() ? std::move(c).value() : nullptr;
  }

  static inline SshdFixture* server_ = nullptr;
};

// Collects what a channel delivers; every wait has a deadline. The callbacks
// share the collected state, so a channel may outlive its Collector.
class Collector {
 public:
  ssh::ChannelCallbacks callbacks(std::function<void(std::string_view)> echo = nullptr) {
    ssh::ChannelCallbacks cb;
    auto s = s_;
    cb.onData = [s, echo](std::string_view bytes, bool isStderr) {
      // Runs before the lock is taken, so echo may call the Collector's own getters without
      // locking the mutex twice. It gets both streams, and these bytes are not yet counted in the
      // state.
      if (echo) echo(bytes);
      std::lock_guard<std::mutex> lock(s->mu);
      (isStderr ? s->err : s->out).append(bytes);
      s->maxChunk = std::max(s->maxChunk, bytes.size());
      ++s->chunks;
      s->cv.notify_all();
    };
    cb.onEof = [s] {
      std::lock_guard<std::mutex> lock(s->mu);
      s->eof = true;
      s->cv.notify_all();
    };
    cb.onClose = [s](int status) {
      std::lock_guard<std::mutex> lock(s->mu);
      // Counted instead of flagged, so a test can tell a second close from the first.
      ++s->closes;
      s->status = status;
      s->cv.notify_all();
    };
    cb.onDrain = [s] {
      std::lock_guard<std::mutex> lock(s->mu);
      ++s->drains;
      s->cv.notify_all();
    };
    return cb;
  }

  // Searches all standard output since the start, so text that came earlier satisfies the wait at
  // once. Text on standard error does not count.
  bool waitOutput(const std::string& text, std::chrono::milliseconds within = std::chrono::seconds(10)) {
    return wait([&] { return s_->out.find(text) != std::string::npos; }, within);
  }
  bool waitOutputSize(std::size_t n, std::chrono::milliseconds within = std::chrono::seconds(20)) {
    return wait([&] { return s_->out.size() >= n; }, within);
  }
  bool waitClosed(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    return wait([&] { return s_->closes > 0; }, within);
  }

  std::string out() const { return get(&State::out); }
  std::string err() const { return get(&State::err); }
  int status() const { return get(&State::status); }
  int closes() const { return get(&State::closes); }
  bool eof() const { return get(&State::eof); }
  int drains() const { return get(&State::drains); }
  std::size_t maxChunk() const { return get(&State::maxChunk); }
  std::size_t chunks() const { return get(&State::chunks); }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::string out, err;
    bool eof = false;
    int closes = 0;
    // status() gives this value until onClose has stored one, so wait for the close before reading
    // it.
    int status = -2;
    int drains = 0;
    std::size_t maxChunk = 0;
    std::size_t chunks = 0;
  };

  // Copies the field while the lock is held, so the caller's value does not change when more data
  // arrives.
  template <class T>
  T get(T State::*field) const {
    std::lock_guard<std::mutex> lock(s_->mu);
    return (*s_).*field;
  }
  // The predicate runs with the mutex held and must read s_ directly, because a getter would lock
  // it again. It is tested before the first wait, so an event that has already come is not missed,
  // and false means it still did not hold at the deadline.
  template <class Pred>
  bool wait(Pred pred, std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(s_->mu);
    return s_->cv.wait_for(lock, within, pred);
  }

  std::shared_ptr<State> s_ = std::make_shared<State>();
};

}  // namespace kelvor::testing

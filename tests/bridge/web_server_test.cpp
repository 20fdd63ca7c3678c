#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "bridge/web_server.h"

namespace kelvor::bridge {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

const std::string kToken(64, 'a');

class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge.bind("Echo", [](const Args& a) -> Result<json> {
      auto s = a.string(0);
      if (!s) return std::move(s).takeError();
      return json(s.value());
    });
    bridge.bind("Emit", [this](const Args&) -> Result<json> {
      for (int i = 0; i < 100; i++) events.emit("tick", json::array({i}));
      return json(nullptr);
    });
    bridge.bind("Wait", [this](const Args&) -> Result<json> {
      waiting.set_value();
      release.get_future().wait();
      return json("released");
    });
    bridge.bind("EmitBig", [this](const Args&) -> Result<json> {
      const std::string filler(64 * 1024, 'x');
      for (int i = 0; i < kBigEvents; i++) events.emit("big", json::array({i, filler}));
      emitted.set_value();
      return json(nullptr);
    });
    // Records each input in arrival order; input "hold" waits for release first.
    bridge.bind("TerminalInput", [this](const Args& a) -> Result<json> {
      auto id = a.string(0);
      auto data = a.string(1);
      if (!id || !data) return Error{"bad arguments"};
      if (data.value() == "hold") release.get_future().wait();
      std::lock_guard<std::mutex> lock(inputsMu);
      inputs.push_back(id.value() + ":" + data.value());
      return json(nullptr);
    });
    port = server.start(0).value();
  }

  // Asks for the upgrade by hand and returns the answer's status (101 on success).
  int upgradeStatus(const std::string& target, const std::string& origin) {
    tcp::socket s(ioc);
    tcp::resolver r(ioc);
    asio::connect(s, r.resolve("127.0.0.1", std::to_string(port)));
    http::request<http::empty_body> req(http::verb::get, target, 11);
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    req.set(http::field::connection, "Upgrade");
    req.set(http::field::upgrade, "websocket");
    req.set(http::field::sec_websocket_version, "13");
    req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    if (!origin.empty()) req.set(http::field::origin, origin);
    http::write(s, req);
    beast::flat_buffer buf;
    http::response_parser<http::empty_body> res;
    res.skip(true);
    http::read_header(s, buf, res);
    return static_cast<int>(res.get().result_int());
  }

  void open(websocket::stream<tcp::socket>& ws, const std::string& extraQuery = "") {
    tcp::resolver r(ioc);
    asio::connect(ws.next_layer(), r.resolve("127.0.0.1", std::to_string(port)));
    ws.read_message_max(0);
    ws.handshake("127.0.0.1:" + std::to_string(port), "/bridge?token=" + kToken + extraQuery);
  }

  void call(websocket::stream<tcp::socket>& ws, int id, const std::string& method, const json& args) {
    ws.write(asio::buffer(json{{"id", id}, {"method", method}, {"args", args}}.dump()));
  }

  json readFrame(websocket::stream<tcp::socket>& ws) {
    beast::flat_buffer buf;
    ws.read(buf);
    return json::parse(beast::buffers_to_string(buf.data()));
  }

  http::response<http::string_body> get(const std::string& target, const std::string& extraHeader = "",
                                        const std::string& ifNoneMatch = "") {
    tcp::socket s(ioc);
    tcp::resolver r(ioc);
    asio::connect(s, r.resolve("127.0.0.1", std::to_string(port)));
    std::string raw = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!extraHeader.empty()) raw += "X-Big: " + extraHeader + "\r\n";
    if (!ifNoneMatch.empty()) raw += "If-None-Match: " + ifNoneMatch + "\r\n";
    raw += "\r\n";
    beast::error_code wec;
    asio::write(s, asio::buffer(raw), wec);
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    beast::error_code ec;
    http::read(s, buf, res, ec);
    return res;
  }

  Bridge bridge;
  EventBus events;
  WebServer server{bridge, events, kToken};
  uint16_t port = 0;
  asio::io_context ioc;
  std::promise<void> waiting;
  std::promise<void> release;
  std::mutex inputsMu;
  std::vector<std::string> inputs;
  std::promise<void> emitted;
  // 50 MiB of events: more than the socket buffers on both ends hold.
  static constexpr int kBigEvents = 800;
};

TEST_F(WebServerTest, ServesPage) {
  auto res = get("/");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_NE(res.body().find("<html"), std::string::npos);
  EXPECT_EQ(get("/nope.js").result_int(), 404u);
}

// A page file the browser already holds is answered "not modified", by its tag.
TEST_F(WebServerTest, PageFilesAreRevalidatedByTag) {
  auto first = get("/");
  ASSERT_EQ(first.result_int(), 200u);
  EXPECT_EQ(first[http::field::cache_control], "no-cache");
  const std::string tag(first[http::field::etag]);
  ASSERT_GE(tag.size(), 3u);
  EXPECT_EQ(tag.front(), '"');

  struct Case {
    std::string ifNoneMatch;
    unsigned status;
    bool body;
  };
  for (const Case& c : {Case{tag, 304, false}, Case{"\"other\"", 200, true}, Case{"", 200, true}}) {
    auto res = get("/", "", c.ifNoneMatch);
    EXPECT_EQ(res.result_int(), c.status) << c.ifNoneMatch;
    EXPECT_EQ(res.body().find("<html") != std::string::npos, c.body) << c.ifNoneMatch;
    EXPECT_EQ(res[http::field::etag], tag);
  }
  // Each file has its own tag.
  EXPECT_NE(get("/assets/app.js")[http::field::etag], tag);
}

TEST_F(WebServerTest, RefusesBadTokenOrOrigin) {
  const std::string good = "http://127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string target, origin;
    int status;
  };
  const Case cases[] = {
      {"/bridge", "", 403},
      {"/bridge?token=" + std::string(64, 'b'), "", 403},
      {"/bridge?token=" + kToken.substr(1), "", 403},
      {"/bridge?token=" + kToken, "http://evil.example", 403},
      {"/bridge?token=" + kToken, "http://localhost:" + std::to_string(port), 403},
      {"/bridge?token=" + kToken, good, 101},
      {"/bridge?token=" + kToken, "", 101},
  };
  for (const auto& c : cases) EXPECT_EQ(upgradeStatus(c.target, c.origin), c.status) << c.target << " " << c.origin;
}

TEST_F(WebServerTest, CallsOverlapAndAnswersMatchIds) {
  websocket::stream<tcp::socket> ws(ioc);
  open(ws);
  ws.write(asio::buffer(std::string(R"({"id":1,"method":"Wait","args":[]})")));
  ws.write(asio::buffer(std::string(R"({"id":2,"method":"Echo","args":["hi"]})")));
  // The second call answers while the first still waits.
  EXPECT_EQ(readFrame(ws).dump(), R"({"id":2,"result":"hi"})");
  release.set_value();
  EXPECT_EQ(readFrame(ws).dump(), R"({"id":1,"result":"released"})");
  ws.write(asio::buffer(std::string("{broken")));
  EXPECT_EQ(readFrame(ws)["error"], "invalid request: not a JSON object");
  ws.write(asio::buffer(std::string(R"({"id":3,"method":"Echo","args":[1]})")));
  EXPECT_EQ(readFrame(ws).dump(), R"({"id":3,"error":"Echo: argument 1: expected string"})");
}

TEST_F(WebServerTest, EventsReachEveryPageInOrder) {
  websocket::stream<tcp::socket> a(ioc), b(ioc);
  open(a);
  open(b);
  // Both sessions are registered once a call on each has been answered.
  for (auto* ws : {&a, &b}) {
    ws->write(asio::buffer(std::string(R"({"id":0,"method":"Echo","args":["x"]})")));
    (void)readFrame(*ws);
  }
  a.write(asio::buffer(std::string(R"({"id":9,"method":"Emit","args":[]})")));
  for (auto* ws : {&a, &b}) {
    int next = 0;
    while (next < 100) {
      json f = readFrame(*ws);
      if (f.contains("id")) continue;
      EXPECT_EQ(f["event"], "tick");
      EXPECT_EQ(f["args"][0], next);
      next++;
    }
  }
}

TEST_F(WebServerTest, InputToOneTerminalKeepsItsOrderWhileOtherCallsOverlap) {
  websocket::stream<tcp::socket> ws(ioc);
  open(ws);
  call(ws, 1, "TerminalInput", {"t1", "hold"});
  call(ws, 2, "TerminalInput", {"t1", "second"});
  call(ws, 3, "TerminalInput", {"t2", "other"});
  call(ws, 4, "Echo", {"x"});
  // While t1's first input is held, its second waits behind it; another
  // terminal's input and an unrelated call are answered.
  std::set<int> early;
  for (int i = 0; i < 2; i++) early.insert(readFrame(ws)["id"].get<int>());
  EXPECT_EQ(early, (std::set<int>{3, 4}));
  release.set_value();
  EXPECT_EQ(readFrame(ws)["id"], 1);
  EXPECT_EQ(readFrame(ws)["id"], 2);
  std::lock_guard<std::mutex> lock(inputsMu);
  EXPECT_EQ(inputs, (std::vector<std::string>{"t2:other", "t1:hold", "t1:second"}));
}

TEST_F(WebServerTest, ManyInputsBackToBackArriveInOrder) {
  websocket::stream<tcp::socket> ws(ioc);
  open(ws);
  constexpr int kCount = 300;
  std::vector<std::string> want;
  for (int i = 1; i <= kCount; i++) {
    call(ws, i, "TerminalInput", {"t1", std::to_string(i)});
    want.push_back("t1:" + std::to_string(i));
  }
  for (int i = 1; i <= kCount; i++) EXPECT_EQ(readFrame(ws)["id"], i);
  std::lock_guard<std::mutex> lock(inputsMu);
  EXPECT_EQ(inputs, want);
}

TEST_F(WebServerTest, BatchingPageGetsQueuedFramesAsArraysInOrder) {
  websocket::stream<tcp::socket> ws(ioc);
  open(ws, "&batch=1");
  // Nothing is read until every event is queued: the socket fills up and the
  // frames waiting behind it go out together.
  call(ws, 1, "EmitBig", json::array());
  emitted.get_future().wait();
  int next = 0;
  int arrays = 0;
  bool answered = false;
  while (!answered) {
    json f = readFrame(ws);
    json list = f.is_array() ? f : json::array({f});
    if (f.is_array()) arrays++;
    for (const auto& m : list) {
      if (m.contains("id")) {
        EXPECT_EQ(m["id"], 1);
        answered = true;
        continue;
      }
      ASSERT_EQ(m["event"], "big");
      EXPECT_EQ(m["args"][0], next);
      next++;
    }
  }
  EXPECT_EQ(next, kBigEvents);
  EXPECT_GT(arrays, 0);
}

// One binary message: records of 1 byte name length, name, 4 bytes big-endian
// text length, text.
std::vector<std::pair<std::string, std::string>> readRecords(const std::string& msg) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t at = 0;
  while (at < msg.size()) {
    std::size_t nameLen = static_cast<unsigned char>(msg[at++]);
    std::string name = msg.substr(at, nameLen);
    at += nameLen;
    std::size_t len = 0;
    for (int i = 0; i < 4; i++) len = (len << 8) | static_cast<unsigned char>(msg[at++]);
    EXPECT_LE(at + len, msg.size()) << "record runs past its message";
    out.emplace_back(name, msg.substr(at, len));
    at += len;
  }
  return out;
}

TEST_F(WebServerTest, BinaryPageGetsStringEventsAsRecordsInOrderWithTheOthers) {
  const std::string big(300 * 1024, 'q');
  const std::vector<std::string> texts = {"plain", "", "quotes \" and \\ and \n new\tline", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", big};
  bridge.bind("EmitMixed", [&](const Args&) -> Result<json> {
    for (std::size_t i = 0; i < texts.size(); i++) {
      events.emit("terminal:data:t1", json::array({texts[i]}));
      events.emit("count", json::array({static_cast<int>(i)}));
    }
    // Other events with one string stay JSON: a page may join records.
    events.emit("host:imported", json::array({"h1"}));
    events.emit("host:imported", json::array({"h2"}));
    events.emit("two", json::array({"a", "b"}));
    return json(nullptr);
  });
  websocket::stream<tcp::socket> bin(ioc), plain(ioc);
  open(bin, "&batch=1&binary=1");
  open(plain, "&batch=1");
  for (auto* ws : {&bin, &plain}) {
    call(*ws, 0, "Echo", {"x"});
    (void)readFrame(*ws);
  }
  call(bin, 1, "EmitMixed", json::array());

  // Whatever the batching, the page sees the events in emission order; only
  // terminal output comes as binary records.
  std::size_t records = 0;
  auto readAll = [&](websocket::stream<tcp::socket>& ws) {
    records = 0;
    std::vector<std::string> seen;  // "name=value"
    while (seen.empty() || seen.back() != "two=[\"a\",\"b\"]") {
      beast::flat_buffer buf;
      ws.read(buf);
      std::string msg = beast::buffers_to_string(buf.data());
      if (!ws.got_text()) {
        for (auto& [name, text] : readRecords(msg)) {
          seen.push_back(name + "=" + text);
          records++;
        }
        continue;
      }
      json f = json::parse(msg);
      for (const auto& m : f.is_array() ? f : json::array({f})) {
        if (m.contains("id")) continue;
        const auto& args = m["args"];
        seen.push_back(m["event"].get<std::string>() + "=" + (args.size() == 1 && args[0].is_string() ? args[0].get<std::string>() : args.dump()));
      }
    }
    return seen;
  };
  std::vector<std::string> want;
  for (std::size_t i = 0; i < texts.size(); i++) {
    want.push_back("terminal:data:t1=" + texts[i]);
    want.push_back("count=[" + std::to_string(i) + "]");
  }
  want.push_back("host:imported=h1");
  want.push_back("host:imported=h2");
  want.push_back("two=[\"a\",\"b\"]");
  EXPECT_EQ(readAll(bin), want);
  EXPECT_EQ(records, texts.size());
  EXPECT_EQ(readAll(plain), want);
  EXPECT_EQ(records, 0u);
}

// The byte at `offset` of a Flood's output: printable, repeating every 251 bytes.
char floodByte(std::size_t offset) { return static_cast<char>('!' + offset % 251 % 90); }

// Terminal output from a thread of its own, as a terminal emits it: `total`
// bytes in 64 KiB pieces of floodByte.
struct Flood {
  static constexpr std::size_t kPiece = 64 * 1024;
  std::atomic<std::size_t> emitted{0};
  std::thread thread;

  Flood(EventBus& events, std::size_t total) {
    thread = std::thread([this, &events, total] {
      for (std::size_t at = 0; at < total; at += kPiece) {
        std::string piece(kPiece, '\0');
        for (std::size_t i = 0; i < kPiece; i++) piece[i] = floodByte(at + i);
        events.emit("terminal:data:t1", json::array({piece}));
        emitted += kPiece;
      }
    });
  }
  ~Flood() {
    if (thread.joinable()) thread.join();
  }
};

// Reads binary messages until `until` bytes of terminal output came, checking
// each byte; adds the messages' own sizes (what a page acknowledges) to `wire`.
std::size_t readOutput(websocket::stream<tcp::socket>& ws, std::size_t have, std::size_t until, std::size_t& wire) {
  while (have < until) {
    beast::flat_buffer buf;
    ws.read(buf);
    if (ws.got_text()) continue;
    wire += buf.size();
    for (auto& [name, text] : readRecords(beast::buffers_to_string(buf.data()))) {
      EXPECT_EQ(name, "terminal:data:t1");
      for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] != floodByte(have + i)) {
          ADD_FAILURE() << "output byte " << have + i << " is wrong";
          return have;
        }
      }
      have += text.size();
    }
  }
  return have;
}

TEST_F(WebServerTest, OutputWaitsForABinaryPageThatFallsBehind) {
  websocket::stream<tcp::socket> ws(ioc);
  open(ws, "&batch=1&binary=1");
  const std::size_t total = kOutputWindow * 2 + Flood::kPiece * 3;
  Flood flood(events, total);
  // Everything the page has is unacknowledged: the terminal may be at most
  // one piece past the window, however long it is given.
  std::size_t wire = 0, acked = 0;
  std::size_t have = readOutput(ws, 0, kOutputWindow, wire);
  EXPECT_LE(flood.emitted.load(), kOutputWindow + Flood::kPiece);
  // Each acknowledgement lets as much more through; the rest comes intact.
  while (have < total) {
    ws.text(true);
    ws.write(asio::buffer(json{{"ack", wire - acked}}.dump()));
    acked = wire;
    have = readOutput(ws, have, std::min(total, have + kOutputWindow), wire);
    EXPECT_LE(flood.emitted.load(), acked + kOutputWindow + Flood::kPiece);
  }
  flood.thread.join();
  EXPECT_EQ(flood.emitted.load(), total);
  // Calls still work on the same connection.
  call(ws, 7, "Echo", {"after"});
  json answer;
  do answer = readFrame(ws);
  while (!answer.contains("id"));
  EXPECT_EQ(answer["result"], "after");
}

TEST_F(WebServerTest, OutputWaitingForAPageGoesOnWhenThePageLeavesOrTheServerStops) {
  for (bool serverStops : {false, true}) {
    SCOPED_TRACE(serverStops ? "server stops" : "page leaves");
    websocket::stream<tcp::socket> ws(ioc);
    open(ws, "&batch=1&binary=1");
    Flood flood(events, kOutputWindow * 3);
    std::size_t wire = 0;
    (void)readOutput(ws, 0, kOutputWindow, wire);
    if (serverStops) {
      server.stop();
    } else {
      ws.next_layer().close();
    }
    // The terminal is let go: the rest of its output is dropped.
    flood.thread.join();
    EXPECT_EQ(flood.emitted.load(), kOutputWindow * 3);
  }
}

// Fails the test and cuts the given pages off (so that the server lets go of
// whatever waits for them) when the test has not ended within a generous bound.
class Watchdog {
 public:
  explicit Watchdog(std::vector<websocket::stream<tcp::socket>*> pages)
      : thread_([this, pages = std::move(pages)] {
          std::unique_lock<std::mutex> lock(mu_);
          if (done_cv_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) return;
          ADD_FAILURE() << "still waiting after 60 s";
          for (auto* p : pages) {
            beast::error_code ec;
            p->next_layer().shutdown(tcp::socket::shutdown_both, ec);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// Reads a page until the server closes it; the close frame's code and reason
// ("" and 0 when the connection just ended). Binary output is not acknowledged.
std::pair<int, std::string> readUntilClosed(websocket::stream<tcp::socket>& ws) {
  for (;;) {
    beast::flat_buffer buf;
    beast::error_code ec;
    ws.read(buf, ec);
    if (ec == websocket::error::closed) return {ws.reason().code, std::string(ws.reason().reason.data(), ws.reason().reason.size())};
    if (ec) return {0, ""};
  }
}

// A page that reads its output but never acknowledges it falls behind alone:
// the other page takes the whole flood in and its calls are answered, and the
// slow page is closed with the reason.
TEST_F(WebServerTest, APageThatFallsBehindIsClosedAndTheOthersGoOn) {
  websocket::stream<tcp::socket> slow(ioc), fast(ioc);
  open(slow, "&batch=1&binary=1");
  open(fast, "&batch=1&binary=1");
  for (auto* ws : {&slow, &fast}) {
    call(*ws, 0, "Echo", {"x"});
    (void)readFrame(*ws);
  }
  Watchdog watchdog({&slow, &fast});
  auto slowEnd = std::async(std::launch::async, [&] { return readUntilClosed(slow); });
  const std::size_t total = kMaxBehind + kOutputWindow * 2;
  Flood flood(events, total);
  std::size_t have = 0, wire = 0;
  while (have < total) {
    have = readOutput(fast, have, std::min(total, have + kOutputWindow / 4), wire);
    fast.write(asio::buffer(json{{"ack", wire}}.dump()));
    wire = 0;
  }
  flood.thread.join();
  auto [code, reason] = slowEnd.get();
  EXPECT_EQ(code, 1013);
  EXPECT_EQ(reason.rfind("too slow: it fell ", 0), 0u) << reason;
  call(fast, 7, "Echo", {"after"});
  json answer;
  do answer = readFrame(fast);
  while (!answer.contains("id"));
  EXPECT_EQ(answer["result"], "after");
}

// The only page stops acknowledging: output waits for it a while, then the
// page is closed and the terminal goes on.
TEST_F(WebServerTest, APageThatStopsTakingOutputInIsClosedAndOutputGoesOn) {
  websocket::stream<tcp::socket> ws(ioc);
  open(ws, "&batch=1&binary=1");
  Watchdog watchdog({&ws});
  Flood flood(events, kOutputWindow * 2);
  auto [code, reason] = readUntilClosed(ws);
  flood.thread.join();
  EXPECT_EQ(flood.emitted.load(), kOutputWindow * 2);
  EXPECT_EQ(code, 1013);
  EXPECT_EQ(reason, "too slow: it took no output in for " + std::to_string(kStallLimit.count()) + " s");
}

// A page that asked for JSON is never waited for; one that reads nothing is
// closed once it is kMaxBehind behind, instead of its frames piling up here.
TEST_F(WebServerTest, AJsonPageThatReadsNothingIsClosedOnceFarBehind) {
  websocket::stream<tcp::socket> ws(ioc);
  open(ws, "&batch=1");
  call(ws, 0, "Echo", {"x"});
  (void)readFrame(ws);
  Watchdog watchdog({&ws});
  const std::size_t total = kMaxBehind * 2;
  {
    Flood flood(events, total);
  }
  std::size_t got = 0;
  for (;;) {
    beast::flat_buffer buf;
    beast::error_code ec;
    ws.read(buf, ec);
    if (ec) break;
    json f = json::parse(beast::buffers_to_string(buf.data()));
    for (const auto& m : f.is_array() ? f : json::array({f})) got += m["args"][0].get<std::string>().size();
  }
  EXPECT_LT(got, total);
  EXPECT_LE(got, kMaxBehind);
}

// Pages that connect while output streams: what is emitted during their
// handshake reaches them after it, as whole, unmasked frames.
TEST_F(WebServerTest, PagesConnectingDuringAFloodGetWholeFrames) {
  std::atomic<bool> stop{false};
  std::thread emitter([&] {
    const std::string piece(512, 'x');
    while (!stop) events.emit("terminal:data:t1", json::array({piece}));
  });
  for (int i = 0; i < 40; i++) {
    for (const char* form : {"&batch=1", "&batch=1&binary=1"}) {
      websocket::stream<tcp::socket> ws(ioc);
      open(ws, form);
      for (int n = 0; n < 3; n++) {
        beast::flat_buffer buf;
        beast::error_code ec;
        ws.read(buf, ec);
        ASSERT_FALSE(ec) << "connection " << i << " " << form << ": " << ec.message();
      }
      ws.next_layer().close();
    }
  }
  stop = true;
  emitter.join();
}

TEST_F(WebServerTest, PlainPagesAndBadAcknowledgementsHoldNothingBack) {
  websocket::stream<tcp::socket> plain(ioc), bin(ioc);
  open(plain, "&batch=1");
  open(bin, "&batch=1&binary=1");
  // Nonsense acknowledgements are ignored, and nothing is answered to them.
  for (const char* bad : {R"({"ack":-5})", R"({"ack":"many"})", R"({"ack":1.5})"}) bin.write(asio::buffer(std::string(bad)));
  call(bin, 1, "Echo", {"x"});
  EXPECT_EQ(readFrame(bin)["id"], 1);
  // A page that asked for JSON is never waited for: all of it is emitted
  // before either page reads (the binary page acknowledges as it reads).
  const std::size_t total = kOutputWindow + Flood::kPiece * 2;
  {
    Flood flood(events, total);
    std::size_t have = 0, wire = 0;
    while (have < total) {
      have = readOutput(bin, have, std::min(total, have + kOutputWindow / 2), wire);
      bin.write(asio::buffer(json{{"ack", wire}}.dump()));
      wire = 0;
    }
  }
  std::size_t got = 0;
  while (got < total) {
    json f = readFrame(plain);
    for (const auto& m : f.is_array() ? f : json::array({f})) got += m["args"][0].get<std::string>().size();
  }
  EXPECT_EQ(got, total);
}

TEST_F(WebServerTest, ClosingWaitsForTheCallsStillRunning) {
  auto closing = std::make_unique<WebServer>(bridge, events, kToken);
  port = closing->start(0).value();
  websocket::stream<tcp::socket> ws(ioc);
  open(ws);
  call(ws, 1, "Wait", json::array());
  waiting.get_future().wait();
  auto closed = std::async(std::launch::async, [&] { closing.reset(); });
  // The call's connection must outlive the server's I/O context no longer
  // than the call does: closing waits until the call has ended.
  EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  release.set_value();
  closed.get();
  beast::flat_buffer buf;
  beast::error_code ec;
  ws.read(buf, ec);
  EXPECT_TRUE(ec) << "the closed server still answered";
}

// Anyone on this machine can connect before showing a token: connections
// that are not pages yet are capped, so they cannot use up our descriptors.
TEST_F(WebServerTest, ConnectionsBeforeATokenAreCappedAndServerGoesOn) {
  constexpr int kTried = kMaxHttpConnections + 6;
  std::vector<tcp::socket> socks;
  for (int i = 0; i < kTried; i++) {
    socks.emplace_back(ioc);
    asio::connect(socks.back(), tcp::resolver(ioc).resolve("127.0.0.1", std::to_string(port)));
  }
  const std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  int served = 0, refused = 0;
  for (auto& s : socks) {
    beast::error_code ec;
    asio::write(s, asio::buffer(req), ec);
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    if (!ec) http::read(s, buf, res, ec);
    (!ec && res.result_int() == 200 ? served : refused)++;
  }
  EXPECT_EQ(served, kMaxHttpConnections);  // kept alive: each still counts
  EXPECT_EQ(refused, kTried - kMaxHttpConnections);
  for (auto& s : socks) s.close();
  // Once they are gone, pages are served again.
  int status = 0;
  for (int i = 0; i < 500 && status != 200; i++) {
    status = static_cast<int>(get("/").result_int());
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(status, 200);
}

TEST_F(WebServerTest, RequestsWithABodyAreNotServed) {
  tcp::socket s(ioc);
  asio::connect(s, tcp::resolver(ioc).resolve("127.0.0.1", std::to_string(port)));
  const std::string raw = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello";
  asio::write(s, asio::buffer(raw));
  beast::flat_buffer buf;
  http::response<http::string_body> res;
  beast::error_code ec;
  http::read(s, buf, res, ec);
  EXPECT_TRUE(ec || res.result_int() != 200) << res.result_int();
  EXPECT_EQ(get("/").result_int(), 200u);
}

TEST_F(WebServerTest, HugeHeaderRefusedAndServerGoesOn) {
  auto res = get("/", std::string(1024 * 1024, 'h'));
  EXPECT_NE(res.result_int(), 200u);
  EXPECT_EQ(get("/").result_int(), 200u);
}

}  // namespace
}  // namespace kelvor::bridge

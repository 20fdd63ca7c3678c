#include "bridge/web_server.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bridge/assets.h"
#include "bridge/call_lanes.h"
#include "common/ids.h"
#include "common/log.h"

namespace kelvor::bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Requests to this server are small; a larger header is refused.
constexpr std::uint32_t kMaxHeader = 16 * 1024;
// How long a page that lost its place has to take its closing frame.
constexpr auto kCloseGrace = std::chrono::seconds(2);
// After a failed accept (no descriptor left), the next try waits this long.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
// One call frame; host records and file contents stay far below this.
constexpr std::size_t kMaxFrame = 64 * 1024 * 1024;
// A batch of frames stops growing here, so that the page takes in streaming
// output in pieces it parses quickly.
constexpr std::size_t kMaxBatch = 1024 * 1024;
// How long a closing server waits for the calls still running.
constexpr auto kCallsGrace = std::chrono::seconds(5);

bool tokenMatches(const std::string& want, std::string_view got) {
  return want.size() == got.size() && CRYPTO_memcmp(want.data(), got.data(), want.size()) == 0;
}

// The value of one query parameter, undecoded ("" when absent).
std::string queryParam(std::string_view target, std::string_view name) {
  auto q = target.find('?');
  if (q == std::string_view::npos) return "";
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    auto eq = pair.find('=');
    if (pair.substr(0, eq) == name) return eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return "";
}

// Terminal output ("terminal:data:<id>", one string argument), for a page that
// asked for binary frames ("&binary=1"): 1 byte name length, the name, 4 bytes
// big-endian text length, the text as it is. Several records make one binary
// message. The text needs no JSON escaping here nor parsing in the page, which
// may also join records of one terminal that follow each other (so only
// output streams come this way). Nothing for any other event.
std::optional<std::string> binaryRecord(const std::string& name, const EventBus::json& args) {
  if (!name.starts_with("terminal:data:") || name.size() > 255 || !args.is_array() || args.size() != 1 ||
      !args[0].is_string()) {
    return std::nullopt;
  }
  const auto& text = args[0].get_ref<const std::string&>();
  if (text.size() > kMaxFrame) return std::nullopt;
  std::string r;
  r.reserve(1 + name.size() + 4 + text.size());
  r += static_cast<char>(name.size());
  r += name;
  for (int shift = 24; shift >= 0; shift -= 8) r += static_cast<char>((text.size() >> shift) & 0xff);
  r += text;
  return r;
}

// A quoted digest of a page file: a browser that holds this version asks
// with it and is told nothing changed. Empty when the digest fails.
std::string etagOf(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) return "";
  return "\"" + toHex(std::string(reinterpret_cast<const char*>(md), 16)) + "\"";
}

// Every page file's tag, made once when the server is created.
std::unordered_map<const Asset*, std::string> pageTags() {
  std::unordered_map<const Asset*, std::string> tags;
  for (const auto& [name, data] : embeddedFiles()) {
    if (const Asset* a = findAsset(name)) tags.emplace(a, etagOf(a->data));
  }
  return tags;
}

// Small frames (a keystroke, its echo) go out at once, not held back by
// Nagle's algorithm until the peer's delayed ACK arrives.
void noDelay(tcp::socket& s) {
  beast::error_code ec;
  s.set_option(tcp::no_delay(true), ec);
}

}  // namespace

struct WsSession;

// A frame waiting for a page: JSON text, or binary event records.
struct OutFrame {
  bool binary = false;
  std::string bytes;
};

struct WebServer::Impl {
  const Bridge& bridge;
  EventBus& events;
  std::string token;
  // Read-only once built: the I/O threads look tags up without a lock.
  const std::unordered_map<const Asset*, std::string> etags = pageTags();
  // Before ioc: sessions still queued in it when it goes count themselves out.
  std::atomic<int> httpSessions{0};
  asio::io_context ioc{2};
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> acceptRetry;
  std::vector<std::thread> threads;
  uint16_t port = 0;
  int subscription = 0;

  std::mutex sessionsMu;
  std::set<std::shared_ptr<WsSession>> sessions;

  // Guards every page's account of what it is behind by (WsSession's flow
  // fields) and stopping; flowRoom is told when a page takes output in or goes.
  std::mutex flowMu;
  std::condition_variable flowRoom;
  bool stopping = false;

  // Every page's calls: a terminal keeps its order whichever page writes to it.
  CallLanes lanes;

  Impl(const Bridge& b, EventBus& e, std::string t) : bridge(b), events(e), token(std::move(t)) {}
  void accept();
  void broadcast(const std::string& name, const EventBus::json& args);
  // Terminal output is about to go to pages: waits while every binary page
  // among them is a full window behind, closing those that stopped taking
  // output in (kStallLimit).
  void waitForRoom(const std::vector<std::shared_ptr<WsSession>>& pages);
};

// One page connected over WebSocket. Writes are serialised on a strand.
struct WsSession : std::enable_shared_from_this<WsSession> {
  using Clock = std::chrono::steady_clock;

  websocket::stream<beast::tcp_stream> ws;
  WebServer::Impl& server;
  // The page takes several queued frames as one JSON array ("&batch=1").
  const bool batches;
  // The page takes terminal output as binary records ("&binary=1"), and
  // acknowledges them (see take).
  const bool binaryEvents;
  beast::flat_buffer buffer;
  // On the strand: frames waiting, the one being written, whether one is.
  // A page is among the sessions from before its handshake is answered, so
  // that it misses no event; its frames wait until the handshake is done.
  std::deque<OutFrame> outbox;
  std::string current;
  std::size_t currentText = 0;  // bytes of JSON frames in current
  bool accepted = false;
  bool writing = false;
  bool closed = false;
  // Set when the page lost its place: the reason its closing frame gives.
  std::string closeReason;
  asio::steady_timer closeTimer;

  // Guarded by server.flowMu. A binary page acknowledges the terminal output
  // it has taken in with {"ack": N} (N more bytes of binary messages).
  std::size_t unacked = 0;     // bytes of binary frames queued or sent, not acknowledged
  std::size_t queuedText = 0;  // bytes of JSON frames queued, not yet written
  Clock::time_point lastTaken = Clock::now();  // last acknowledgement (or the start)
  bool flowEnded = false;      // the page is gone or going: nothing more is queued for it

  WsSession(tcp::socket&& s, WebServer::Impl& srv, bool batch, bool binary)
      : ws(std::move(s)), server(srv), batches(batch), binaryEvents(binary), closeTimer(ws.get_executor()) {}

  void start(http::request<http::string_body> req) {
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws.read_message_max(kMaxFrame);
    // A message goes out as one frame: split into the default 4 KiB frames, a
    // batch of terminal output costs the browser a notification per frame.
    ws.auto_fragment(false);
    ws.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->drop();
      self->accepted = true;
      if (!self->writing) self->writeNext();
      self->read();
    });
  }

  void read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->drop();
      std::string frame = beast::buffers_to_string(self->buffer.data());
      self->buffer.consume(self->buffer.size());
      self->dispatch(frame);
      self->read();
    });
  }

  // Starts a call in arrival order, in its lane (CallLanes); takes an acknowledgement.
  void dispatch(const std::string& frame) {
    std::string refused;
    auto req = std::make_shared<const nlohmann::json>(parseRequest(frame, &refused));
    if (!refused.empty()) {
      take({false, handleRequest(server.bridge, *req, refused).dump(-1, ' ', false, json::error_handler_t::replace)});
      return;
    }
    if (req->is_object() && req->size() == 1 && req->contains("ack")) {
      if (const auto& n = (*req)["ack"]; n.is_number_unsigned()) acknowledge(n.get<std::uint64_t>());
      return;
    }
    server.lanes.run(*req, [self = shared_from_this(), req] {
      self->take({false, handleRequest(self->server.bridge, *req).dump(-1, ' ', false, json::error_handler_t::replace)});
    });
  }

  // Thread-safe and never waits: queues a frame for this page, or closes the
  // page when that would put it more than kMaxBehind behind. (Terminal output
  // waits for pages before it comes here: WebServer::Impl::waitForRoom.)
  void take(OutFrame frame) {
    {
      std::lock_guard<std::mutex> lock(server.flowMu);
      if (flowEnded) return;
      std::size_t behind = unacked + queuedText;
      if (behind > 0 && behind + frame.bytes.size() > kMaxBehind) {
        endFlowLocked();
        lostPlace("it fell " + std::to_string(behind / (1024 * 1024)) + " MiB behind");
        return;
      }
      (frame.binary ? unacked : queuedText) += frame.bytes.size();
    }
    asio::post(ws.get_executor(), [self = shared_from_this(), f = std::move(frame)]() mutable {
      if (self->closed || !self->closeReason.empty()) return;
      self->outbox.push_back(std::move(f));
      if (self->accepted && !self->writing) self->writeNext();
    });
  }

  // Writes what is queued, in order: binary records that follow each other as
  // one message; JSON frames one by one, or, for a page that asked for
  // batches, several as one JSON array (fewer messages for the page to take in
  // when terminal output streams).
  void writeNext() {
    if (!closeReason.empty()) return sendClose();
    if (outbox.empty()) {
      writing = false;
      return;
    }
    writing = true;
    const bool binary = outbox.front().binary;
    currentText = 0;
    auto fits = [&] { return !outbox.empty() && outbox.front().binary == binary && current.size() + outbox.front().bytes.size() < kMaxBatch; };
    auto takeFront = [&] {
      if (!binary) currentText += outbox.front().bytes.size();
      current += outbox.front().bytes;
      outbox.pop_front();
    };
    current.clear();
    if (binary) {
      current = std::move(outbox.front().bytes);
      outbox.pop_front();
      while (fits()) takeFront();
    } else if (!batches || outbox.size() == 1 || outbox[1].binary) {
      currentText = outbox.front().bytes.size();
      current = std::move(outbox.front().bytes);
      outbox.pop_front();
    } else {
      current = "[";
      takeFront();
      while (fits()) {
        current += ',';
        takeFront();
      }
      current += ']';
    }
    ws.binary(binary);
    ws.async_write(asio::buffer(current), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->drop();
      if (self->currentText > 0) {
        std::lock_guard<std::mutex> lock(self->server.flowMu);
        self->queuedText -= std::min(self->currentText, self->queuedText);
      }
      self->writeNext();
    });
  }

  void acknowledge(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(server.flowMu);
    unacked -= std::min<std::uint64_t>(bytes, unacked);
    lastTaken = Clock::now();
    server.flowRoom.notify_all();
  }

  // With server.flowMu held: nothing more is queued for this page, and output
  // waiting for it goes on.
  void endFlowLocked() {
    flowEnded = true;
    server.flowRoom.notify_all();
  }

  void endFlow() {
    std::lock_guard<std::mutex> lock(server.flowMu);
    endFlowLocked();
  }

  // The page is too far behind to catch up: what waits for it is dropped and
  // it is told why as it is closed. A page that takes nothing in at all does
  // not take its closing frame either; it is cut off soon after. Flow ended.
  void lostPlace(std::string why) {
    logLine("bridge", "closing a page: " + why);
    asio::post(ws.get_executor(), [self = shared_from_this(), why = std::move(why)]() mutable {
      if (self->closed || !self->closeReason.empty()) return;
      self->outbox.clear();
      self->closeReason = "too slow: " + why;
      if (!self->accepted) return self->drop();
      self->closeTimer.expires_after(kCloseGrace);
      self->closeTimer.async_wait([self](beast::error_code ec) {
        if (!ec) self->drop();
      });
      if (!self->writing) self->writeNext();
    });
  }

  // On the strand, with nothing being written.
  void sendClose() {
    writing = true;
    current.clear();
    websocket::close_reason reason(websocket::close_code::try_again_later);
    // A close frame carries at most 123 bytes of reason.
    reason.reason = closeReason.substr(0, 123);
    ws.async_close(reason, [self = shared_from_this()](beast::error_code) { self->drop(); });
  }

  void drop() {
    endFlow();
    asio::post(ws.get_executor(), [self = shared_from_this()] {
      if (self->closed) return;
      self->closed = true;
      self->outbox.clear();
      self->closeTimer.cancel();
      beast::error_code ec;
      beast::get_lowest_layer(self->ws).socket().close(ec);
      std::lock_guard<std::mutex> lock(self->server.sessionsMu);
      self->server.sessions.erase(self);
    });
  }
};

// One HTTP request: an asset, or the upgrade to the bridge.
struct HttpSession : std::enable_shared_from_this<HttpSession> {
  beast::tcp_stream stream;
  WebServer::Impl& server;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;

  HttpSession(tcp::socket&& s, WebServer::Impl& srv) : stream(std::move(s)), server(srv) { ++server.httpSessions; }
  ~HttpSession() { --server.httpSessions; }

  void run() {
    parser.emplace();
    parser->header_limit(kMaxHeader);
    parser->body_limit(0);  // no request of ours has a body
    stream.expires_after(kRequestTimeout);
    http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        if (ec == http::error::header_limit) return self->reply(http::status::request_header_fields_too_large, "", true);
        beast::error_code ignored;
        self->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        return;
      }
      self->handle(self->parser->release());
    });
  }

  void handle(http::request<http::string_body> req) {
    std::string_view target(req.target().data(), req.target().size());
    std::string_view path = target.substr(0, target.find('?'));
    if (path == "/bridge") {
      auto origin = req.find(http::field::origin);
      const std::string allowed = "http://127.0.0.1:" + std::to_string(server.port);
      bool originOk = origin == req.end() || std::string_view(origin->value().data(), origin->value().size()) == allowed;
      if (!websocket::is_upgrade(req) || !originOk || !tokenMatches(server.token, queryParam(target, "token"))) {
        return reply(http::status::forbidden, "forbidden\n", true);
      }
      stream.expires_never();
      auto ws = std::make_shared<WsSession>(stream.release_socket(), server, queryParam(target, "batch") == "1",
                                            queryParam(target, "binary") == "1");
      {
        std::lock_guard<std::mutex> lock(server.sessionsMu);
        server.sessions.insert(ws);
      }
      ws->start(std::move(req));
      return;
    }
    if (req.method() != http::verb::get && req.method() != http::verb::head) {
      return reply(http::status::method_not_allowed, "method not allowed\n", !req.keep_alive());
    }
    const Asset* a = findAsset(path);
    if (!a) return reply(http::status::not_found, "not found\n", !req.keep_alive());
    // The browser keeps the page's files but asks each time whether they are
    // still current (so a new build is never mixed with an old one); kept
    // files also keep their compiled scripts, which makes a later start faster.
    static const std::string kNoTag;
    auto tag = server.etags.find(a);
    const std::string& etag = tag == server.etags.end() ? kNoTag : tag->second;
    auto match = req.find(http::field::if_none_match);
    const bool unchanged = !etag.empty() && match != req.end() &&
                           std::string_view(match->value().data(), match->value().size()) == etag;
    auto res = std::make_shared<http::response<http::string_body>>(unchanged ? http::status::not_modified : http::status::ok,
                                                                    req.version());
    res->set(http::field::cache_control, "no-cache");
    if (!etag.empty()) res->set(http::field::etag, etag);
    res->set("X-Content-Type-Options", "nosniff");
    if (!unchanged) {
      res->set(http::field::content_type, std::string(a->contentType));
      if (req.method() == http::verb::get) res->body() = std::string(a->data);
      res->prepare_payload();
      if (req.method() == http::verb::head) res->content_length(a->data.size());
    }
    res->keep_alive(req.keep_alive());
    write(res);
  }

  void reply(http::status status, std::string body, bool close) {
    auto res = std::make_shared<http::response<http::string_body>>(status, 11);
    res->set(http::field::content_type, "text/plain; charset=utf-8");
    res->body() = std::move(body);
    res->prepare_payload();
    res->keep_alive(!close);
    write(res);
  }

  void write(std::shared_ptr<http::response<http::string_body>> res) {
    http::async_write(stream, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
      if (ec || !res->keep_alive()) {
        beast::error_code ignored;
        self->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        return;
      }
      self->run();
    });
  }
};

void WebServer::Impl::accept() {
  acceptor->async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket s) {
    if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
    if (ec) {
      // Out of descriptors, most likely: trying again at once would spin.
      acceptRetry->expires_after(kAcceptRetry);
      acceptRetry->async_wait([this](beast::error_code wec) {
        if (!wec && acceptor->is_open()) accept();
      });
      return;
    }
    if (httpSessions.load() >= kMaxHttpConnections) {
      beast::error_code ignored;
      s.close(ignored);
    } else {
      noDelay(s);
      std::make_shared<HttpSession>(std::move(s), *this)->run();
    }
    accept();
  });
}

void WebServer::Impl::waitForRoom(const std::vector<std::shared_ptr<WsSession>>& pages) {
  using Clock = WsSession::Clock;
  // A stall counts from a page's last acknowledgement, but never from before
  // this output came: a page that had nothing to take in was not stalled.
  const auto since = Clock::now();
  auto stalledAt = [since](const WsSession& p) { return std::max(p.lastTaken, since) + kStallLimit; };
  std::unique_lock<std::mutex> lock(flowMu);
  for (;;) {
    // Binary pages still taking output, and the earliest moment one of the
    // full ones counts as stalled; no wait once any has room.
    bool any = false;
    Clock::time_point first = Clock::time_point::max();
    for (const auto& p : pages) {
      if (!p->binaryEvents || p->flowEnded) continue;
      if (p->unacked < kOutputWindow) return;
      any = true;
      first = std::min(first, stalledAt(*p));
    }
    if (!any || stopping) return;
    if (Clock::now() >= first) {
      for (const auto& p : pages) {
        if (!p->binaryEvents || p->flowEnded || Clock::now() < stalledAt(*p)) continue;
        p->endFlowLocked();
        p->lostPlace("it took no output in for " + std::to_string(kStallLimit.count()) + " s");
      }
      continue;
    }
    flowRoom.wait_until(lock, first);
  }
}

void WebServer::Impl::broadcast(const std::string& name, const EventBus::json& args) {
  // Each form is made once, and only when a page takes it. Waiting for pages
  // to take in output happens outside the sessions' lock.
  std::optional<std::string> text, record;
  bool recordTried = false;
  std::vector<std::shared_ptr<WsSession>> pages;
  {
    std::lock_guard<std::mutex> lock(sessionsMu);
    pages.assign(sessions.begin(), sessions.end());
  }
  for (auto& s : pages) {
    if (s->binaryEvents && !recordTried) {
      record = binaryRecord(name, args);
      recordTried = true;
    }
  }
  // Terminal output: the terminal stops while every binary page is behind,
  // so that the program writing to it stops too instead of its output piling
  // up here or in the page (the page's socket cannot be told to stop reading).
  if (record) waitForRoom(pages);
  for (auto& s : pages) {
    if (s->binaryEvents && record) {
      s->take({true, *record});
      continue;
    }
    if (!text) text = json{{"event", name}, {"args", args}}.dump(-1, ' ', false, json::error_handler_t::replace);
    s->take({false, *text});
  }
}

WebServer::WebServer(const Bridge& bridge, EventBus& events, std::string token)
    : impl_(std::make_unique<Impl>(bridge, events, std::move(token))) {}

WebServer::~WebServer() {
  stop();
  // A call still running holds its page's connection, whose socket belongs to
  // this server's I/O context: the server's state stays until every call ends.
  // One that never ends keeps it for the rest of the process.
  if (impl_ && !impl_->lanes.waitIdle(kCallsGrace)) {
    logLine("bridge", "calls still running when the server closed");
    (void)impl_.release();
  }
}

Result<uint16_t> WebServer::start(uint16_t port) {
  beast::error_code ec;
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
  impl_->acceptor.emplace(impl_->ioc);
  impl_->acceptRetry.emplace(impl_->ioc);
  impl_->acceptor->open(ep.protocol(), ec);
  if (!ec) impl_->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor->bind(ep, ec);
  if (!ec) impl_->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    impl_->acceptor.reset();
    return Error{"listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message()};
  }
  impl_->port = impl_->acceptor->local_endpoint().port();
  impl_->subscription = impl_->events.subscribe([this](const std::string& name, const EventBus::json& args) { impl_->broadcast(name, args); });
  impl_->accept();
  for (int i = 0; i < 2; i++) impl_->threads.emplace_back([this] { impl_->ioc.run(); });
  return impl_->port;
}

void WebServer::stop() {
  if (!impl_ || impl_->threads.empty()) return;
  // An emitter waiting for a page goes first: it holds the event bus.
  {
    std::lock_guard<std::mutex> lock(impl_->flowMu);
    impl_->stopping = true;
    impl_->flowRoom.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(impl_->sessionsMu);
    for (auto& s : impl_->sessions) s->endFlow();
  }
  impl_->events.unsubscribe(impl_->subscription);
  asio::post(impl_->ioc, [this] {
    beast::error_code ec;
    impl_->acceptor->close(ec);
  });
  {
    std::lock_guard<std::mutex> lock(impl_->sessionsMu);
    for (auto& s : impl_->sessions) s->drop();
  }
  impl_->ioc.stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
  std::lock_guard<std::mutex> lock(impl_->sessionsMu);
  impl_->sessions.clear();
}

bool WebServer::waitCalls(std::chrono::milliseconds deadline) {
  return impl_->lanes.waitIdle(deadline);
}

std::string newSessionToken() {
  auto r = randomBytes(32);
  if (!r) {
    logLine("bridge", "random source failed: " + r.error());
    std::abort();
  }
  return toHex(r.value());
}

}  // namespace kelvor::bridge

#include "ipc/server.h"

#include <openssl/crypto.h>

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/log.h"
#include "ipc/token.h"

namespace kelvor::ipc {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

constexpr std::string_view kHostsPath = "/v1/hosts";
// The only request ever expected is a short GET; these bound what one client
// can make the server buffer (a larger header is answered with 431).
constexpr std::uint32_t kHeaderLimit = 8 * 1024;
constexpr std::uint64_t kBodyLimit = 64 * 1024;
// Host lists come from the database; a few threads keep one slow read from
// holding up every other client.
constexpr int kThreads = 4;
// Pause after a failed accept (e.g. out of descriptors) so the loop does not spin.
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(50);
// Anyone on this machine can connect. At most this many connections are
// served at once; the next ones wait in the system's queue of the listening
// socket, taking none of our descriptors, until one closes.
constexpr std::size_t kMaxConnections = 64;
// A connection that has not sent its (next) request within this long is
// closed, so that idle ones cannot keep the others waiting.
constexpr auto kRequestTimeout = std::chrono::seconds(5);
// How long an answer may take to be written.
constexpr auto kWriteTimeout = std::chrono::seconds(10);

std::string_view sv(beast::string_view s) { return std::string_view(s.data(), s.size()); }

Response textResponse(http::status status, unsigned version, std::string body) {
  Response res{status, version};
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  res.set("X-Content-Type-Options", "nosniff");
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

class Session;

// State shared by the acceptor and every connection.
class Core {
 public:
  Core(HostProvider provider, std::string host, uint16_t port)
      : provider_(std::move(provider)), host_(std::move(host)), port_(port) {
    std::string token = sharedToken();
    if (!token.empty()) expectedAuth_ = "Bearer " + token;
  }

  void start();
  void stop();
  bool listening() const { return listening_.load(); }
  uint16_t port() const { return port_.load(); }

  // Never fails: the answer to one parsed request.
  Response handle(const Request& req);
  bool stopping() {
    std::lock_guard<std::mutex> lock(mu_);
    return stopping_;
  }
  // A connection is gone; accepting goes on if the cap held it back.
  void forget(Session* s) {
    bool resume = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      sessions_.erase(s);
      resume = acceptPaused_ && !stopping_;
      if (resume) acceptPaused_ = false;
    }
    if (resume) {
      net::post(acceptor_.get_executor(), [this] {
        if (acceptor_.is_open()) accept();
      });
    }
  }
  net::io_context& ioc() { return ioc_; }

 private:
  void accept();
  bool authorized(std::string_view header) const;
  // The Host header names this endpoint, not a name that merely resolves to
  // it (a web page's own name, rebound to 127.0.0.1).
  bool hostAllowed(const Request& req) const;
  std::string hostsBody();

  HostProvider provider_;
  std::string host_;
  std::atomic<uint16_t> port_;
  std::string expectedAuth_;  // empty when no token could be made: nobody is let in
  std::atomic<bool> listening_{false};

  std::mutex lifeMu_;  // serialises start() and stop()
  std::mutex mu_;      // guards the fields below
  bool started_ = false;
  bool stopping_ = false;
  bool acceptPaused_ = false;  // kMaxConnections are open: no accept is pending
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;

  // Declared last so that it is destroyed first: handlers it still holds may
  // own sessions, whose destructors use the members above.
  net::io_context ioc_;
  tcp::acceptor acceptor_{net::make_strand(ioc_)};
  net::steady_timer retry_{acceptor_.get_executor()};
  std::vector<std::thread> threads_;
};

// One connection; all its handlers run on its own strand.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Core& core) : stream_(std::move(socket)), core_(core) {}
  ~Session() {
    close();
    core_.forget(this);
  }

  void begin() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readNext(); });
  }
  // Asks the session to close if it is waiting for a request.
  void closeIfIdle() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->busy_) self->close();
    });
  }

 private:
  void readNext() {
    busy_ = false;
    if (core_.stopping()) return close();
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kRequestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (ec == http::error::header_limit) {
      busy_ = true;
      Response res = textResponse(http::status::request_header_fields_too_large, 11,
                                  "431 Request Header Fields Too Large\n");
      res.keep_alive(false);
      return send(std::move(res));
    }
    if (ec) return close();
    busy_ = true;
    stream_.expires_never();  // the host list is read from the database meanwhile
    Request req = parser_->release();
    Response res = core_.handle(req);
    res.keep_alive(req.keep_alive() && !core_.stopping());
    send(std::move(res));
  }

  void send(Response res) {
    res_ = std::move(res);
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, *res_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      bool again = !ec && self->res_->keep_alive();
      self->res_.reset();
      if (!again) return self->close();
      self->readNext();
    });
  }

  void close() {
    beast::error_code ignored;
    tcp::socket& socket = stream_.socket();
    if (!socket.is_open()) return;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  beast::tcp_stream stream_;
  Core& core_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<Response> res_;
  bool busy_ = false;  // a request has been read and is not yet fully answered
};

void Core::start() {
  std::lock_guard<std::mutex> life(lifeMu_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (started_ || stopping_) return;
  }
  beast::error_code ec;
  auto address = net::ip::make_address(host_, ec);
  if (ec) return;
  tcp::endpoint endpoint(address, port_.load());
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (!ec) port_ = acceptor_.local_endpoint(ec).port();
  if (ec) {
    // Another copy of the program (or anything else) has the port: stay idle.
    beast::error_code ignored;
    acceptor_.close(ignored);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    started_ = true;
  }
  listening_ = true;
  accept();
  for (int i = 0; i < kThreads; i++) {
    threads_.emplace_back([this] {
      for (;;) {
        try {
          ioc_.run();
          return;
        } catch (const std::exception& e) {
          logLine("ipc", std::string("request handler failed: ") + e.what());
        }
      }
    });
  }
}

void Core::accept() {
  acceptor_.async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor_.is_open()) return;
    if (ec) {
      retry_.expires_after(kAcceptRetryDelay);
      retry_.async_wait([this](beast::error_code waitEc) {
        if (!waitEc && acceptor_.is_open()) accept();
      });
      return;
    }
    auto session = std::make_shared<Session>(std::move(socket), *this);
    bool full = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return;  // the session's destructor closes the socket
      sessions_[session.get()] = session;
      full = sessions_.size() >= kMaxConnections;
      acceptPaused_ = full;  // forget() takes up accepting again
    }
    session->begin();
    if (!full) accept();
  });
}

void Core::stop() {
  std::lock_guard<std::mutex> life(lifeMu_);
  std::vector<std::weak_ptr<Session>> open;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;
    stopping_ = true;
    if (!started_) return;
    for (auto& [ptr, weak] : sessions_) open.push_back(weak);
  }
  net::post(acceptor_.get_executor(), [this] {
    beast::error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
  });
  // Sessions busy with a request see stopping_ once they have answered it.
  for (auto& weak : open) {
    if (auto s = weak.lock()) s->closeIfIdle();
  }
  // run() returns once no connection and no accept is left.
  for (auto& t : threads_) t.join();
  threads_.clear();
  listening_ = false;
}

bool Core::authorized(std::string_view header) const {
  if (expectedAuth_.empty() || header.size() != expectedAuth_.size()) return false;
  return CRYPTO_memcmp(header.data(), expectedAuth_.data(), expectedAuth_.size()) == 0;
}

std::string Core::hostsBody() {
  std::optional<std::vector<HostEntry>> hosts;
  if (provider_) {
    try {
      hosts = provider_();
    } catch (const std::exception& e) {
      logLine("ipc", std::string("reading hosts failed: ") + e.what());
    }
  }
  if (!hosts || hosts->empty()) return "null\n";
  nlohmann::ordered_json arr = nlohmann::ordered_json::array();
  for (const auto& h : *hosts) arr.push_back(toJson(h));
  // Invalid UTF-8 in a stored name must not stop the list from being served.
  return arr.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool Core::hostAllowed(const Request& req) const {
  auto it = req.find(http::field::host);
  if (it == req.end()) return false;
  const std::string port = ":" + std::to_string(port_.load());
  std::string_view host = sv(it->value());
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

Response Core::handle(const Request& req) {
  if (!hostAllowed(req)) return textResponse(http::status::forbidden, req.version(), "forbidden\n");
  std::string_view target = sv(req.target());
  std::string_view path = target.substr(0, target.find('?'));
  if (path != kHostsPath) return textResponse(http::status::not_found, req.version(), "404 page not found\n");
  if (sv(req.method_string()) != "GET") {
    return textResponse(http::status::method_not_allowed, req.version(), "method not allowed\n");
  }
  auto it = req.find(http::field::authorization);
  if (it == req.end() || !authorized(sv(it->value()))) {
    return textResponse(http::status::unauthorized, req.version(), "unauthorized\n");
  }
  Response res{http::status::ok, req.version()};
  res.set(http::field::content_type, "application/json");
  res.body() = hostsBody();
  res.prepare_payload();
  return res;
}

}  // namespace

nlohmann::ordered_json toJson(const HostEntry& e) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = e.id;
  j["name"] = e.name;
  j["host"] = e.host;
  j["port"] = e.port;
  j["user"] = e.user;
  j["keyFile"] = e.keyFile;
  return j;
}

struct Server::Impl {
  Impl(HostProvider provider, std::string host, uint16_t port) : core(std::move(provider), std::move(host), port) {}
  Core core;
};

Server::Server(HostProvider provider, uint16_t port, std::string host)
    : impl_(std::make_unique<Impl>(std::move(provider), std::move(host), port)) {}

Server::~Server() { stop(); }

void Server::start() { impl_->core.start(); }
void Server::stop() { impl_->core.stop(); }
bool Server::listening() const { return impl_->core.listening(); }
uint16_t Server::port() const { return impl_->core.port(); }

}  // namespace kelvor::ipc

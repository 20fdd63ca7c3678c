// A tiny HTTP/1.1 server on 127.0.0.1 for the service tests: answers each
// request with what the handler returns and records what it received.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelvor::testing {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct CannedReply {
  int status = 200;
  std::string body;
  std::string location;  // sent as the Location header when not empty
};

// One background thread takes connections one at a time and reads one request from each. mu_
// guards requests_ and stopping_, which that thread shares with the test; the handler runs on it
// without the lock.
class TestHttpServer {
 public:
  using Handler = std::function<CannedReply(const RecordedRequest&)>;

  explicit TestHttpServer(Handler handler) : handler_(std::move(handler)) {
    // Port 0 lets the system pick a free port, read back below, so several servers can run at
    // once.
    tcp::endpoint ep(boost::asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(ep.protocol());
    acceptor_.bind(ep);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    // Started last, because serve() needs an acceptor that already listens.
    thread_ = std::thread([this] { serve(); });
  }

  ~TestHttpServer() {
    {
      // Must be set before the wake-up connection; otherwise serve() would wait for a request on
      // it and join() would not return.
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    // Wakes the blocking accept with one last connection.
    boost::system::error_code ec;
    tcp::socket wake(ioc_);
    wake.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_), ec);
    thread_.join();
  }

  uint16_t port() const { return port_; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Every request answered so far, in order.
  std::vector<RecordedRequest> requests() {
    // The copy is made under the lock because the server thread may still be appending.
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }

 private:
  using tcp = boost::asio::ip::tcp;

  void serve() {
    namespace http = boost::beast::http;
    for (;;) {
      boost::system::error_code ec;
      tcp::socket sock(ioc_);
      acceptor_.accept(sock, ec);
      {
        std::lock_guard<std::mutex> lock(mu_);
        // Tested before ec, so a failed accept also ends the loop once stopping_ is set.
        if (stopping_) return;
      }
      if (ec) continue;
      boost::beast::flat_buffer buf;
      http::request<http::string_body> req;
      http::read(sock, buf, req, ec);
      // A connection that closes early or sends a broken request is dropped and not recorded.
      if (ec) continue;
      RecordedRequest rec;
      rec.method = std::string(req.method_string());
      rec.target = std::string(req.target());
      for (const auto& f : req) {
        std::string name(f.name_string());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // If a header is repeated, the last value stays.
        rec.headers[name] = std::string(f.value());
      }
      rec.body = req.body();
      CannedReply reply = handler_(rec);
      {
        std::lock_guard<std::mutex> lock(mu_);
        // Recorded before the reply is written, so a client that has its answer finds its request
        // in requests().
        requests_.push_back(rec);
      }
      // The cast also lets through codes without a named constant, such as 399; 11 means HTTP/1.1.
      http::response<http::string_body> res{static_cast<http::status>(reply.status), 11};
      res.set(http::field::content_type, "application/json");
      if (!reply.location.empty()) res.set(http::field::location, reply.location);
      res.body() = reply.body;
      res.keep_alive(false);
      // Derives the length header from the body, so it has to come after the body is set.
      res.prepare_payload();
      http::write(sock, res, ec);
      sock.shutdown(tcp::socket::shutdown_both, ec);
    }
  }

  Handler handler_;
  boost::asio::io_context ioc_;
  tcp::acceptor acceptor_{ioc_};
  uint16_t port_ = 0;
  std::mutex mu_;
  bool stopping_ = false;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

// A loopback port on which nothing listens (bound once, then released).
inline uint16_t closedPort() {
  boost::asio::io_context ioc;
  // This constructor binds and listens; the acceptor closes on return, which frees the port.
  boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

}  // namespace kelvor::testing

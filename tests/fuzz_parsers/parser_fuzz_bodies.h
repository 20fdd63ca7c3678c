// One input through each parser of outside input: the page's bridge frames,
// links of the program's scheme, host export files, tmux output and requests to
// the integration endpoint. Shared by the libFuzzer targets and the smoke tests.
// Each body returns false when an invariant broke (the caller aborts or fails).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <memory>
#include <string>
#include <string_view>

#include "app/import_link.h"
#include "bridge/bridge.h"
#include "ipc/server.h"
#include "services/host_export.h"
#include "tmux/commands.h"

namespace kelvor::fuzz {

using bridge::json;

// A table whose methods read their arguments with every getter, as the real ones do.
inline const bridge::Bridge& fuzzBridge() {
  static const bridge::Bridge* b = [] {
    auto* t = new bridge::Bridge();
    t->bind("Echo", [](const bridge::Args& a) -> Result<json> {
      auto s = a.string(0);
      if (!s) return std::move(s).takeError();
      return json(s.value());
    });
    t->bind("Typed", [](const bridge::Args& a) -> Result<json> {
      auto p = a.path(0);
      if (!p) return std::move(p).takeError();
      auto n = a.integer(1);
      if (!n) return std::move(n).takeError();
      auto f = a.boolean(2);
      if (!f) return std::move(f).takeError();
      auto l = a.stringList(3);
      if (!l) return std::move(l).takeError();
      auto o = a.object(4);
      if (!o) return std::move(o).takeError();
      return json{{"n", n.value()}, {"list", l.value()}, {"keys", o.value().size()}};
    });
    t->bind("Throws", [](const bridge::Args&) -> Result<json> { throw std::runtime_error("handler threw"); });
    return t;
  }();
  return *b;
}

// A frame is always answered with an object that carries "id", and the answer can be sent.
inline bool bridgeFrame(std::string_view input) {
  json answer = bridge::handleFrame(fuzzBridge(), std::string(input));
  if (!answer.is_object() || !answer.contains("id")) return false;
  (void)answer.dump(-1, ' ', false, json::error_handler_t::replace);
  return true;
}

// What a link creates is a password host with a port in range and a user.
inline bool importLink(std::string_view input) {
  auto cfg = app::importLinkHost(std::string(input));
  if (!cfg) return true;
  return cfg->authType == host::kAuthPassword && cfg->port >= 1 && cfg->port <= 65535 && !cfg->username.empty() &&
         (!cfg->name.empty() || cfg->host.empty());
}

// An export file gives hosts or an error text, never a crash; each host has a fresh id.
inline bool exportFile(std::string_view input) {
  auto hosts = services::parseExportFile(std::string(input));
  if (!hosts) return !hosts.error().empty();
  for (const auto& h : hosts.value()) {
    if (h.id.size() != 36) return false;
    (void)host::toJson(h).dump(-1, ' ', false, json::error_handler_t::replace);
  }
  return true;
}

// tmux output: the readers never fail, and what they read goes out as JSON.
inline bool tmuxOutput(std::string_view input) {
  (void)tmux::parseAvailable(input);
  auto sessions = tmux::parseSessions(input);
  for (const auto& s : sessions) {
    if (s.name.find('\n') != std::string::npos) return false;
  }
  (void)tmux::toJson(sessions).dump(-1, ' ', false, json::error_handler_t::replace);
  auto w = tmux::parseActiveWindow(input);
  (void)tmux::toJson(w).dump(-1, ' ', false, json::error_handler_t::replace);
  // Names read back from a listing are checked before they go into a command.
  for (const auto& s : sessions) {
    if (tmux::checkSessionTarget(s.name).ok() && s.name.find('#') != std::string::npos) return false;
  }
  return true;
}

// The integration endpoint on a loopback port, started once per process.
class Endpoint {
 public:
  static Endpoint& get() {
    static Endpoint* e = new Endpoint();
    return *e;
  }
  uint16_t port() const { return server_->port(); }

 private:
  Endpoint() {
    server_ = std::make_unique<ipc::Server>(
        [] {
          return std::optional<std::vector<ipc::HostEntry>>(
              std::vector<ipc::HostEntry>{{"id-1", "web \xff", "example.com", 22, "ops", "/k"}});
        },
        0);
    server_->start();
  }
  std::unique_ptr<ipc::Server> server_;
};

// One connection carrying the input as request bytes, closed for writing after
// them: the endpoint must answer or close, and stay up for the next connection.
inline bool endpointRequest(std::string_view input) {
  Endpoint& e = Endpoint::get();
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // out of descriptors here is not the endpoint's fault
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(e.port());
  // Closed with a reset: a quarter of a million connections a few minutes leave no
  // waiting sockets behind to use up the loopback's port range.
  linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  int connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (connected != 0 && errno == EINTR) {
    // The connection goes on in the background: wait until it is made.
    pollfd w{fd, POLLOUT, 0};
    while (::poll(&w, 1, 10000) < 0 && errno == EINTR) {
    }
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    connected = err == 0 ? 0 : -1;
    errno = err;
  }
  if (connected != 0) {
    int err = errno;
    ::close(fd);
    if (err != ECONNREFUSED) return true;
    std::fprintf(stderr, "endpoint: connection refused\n");  // the endpoint is gone
    return false;
  }
  bool ok = true;
  for (std::size_t off = 0; ok && off < input.size();) {
    ssize_t n = ::send(fd, input.data() + off, input.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the endpoint may close on a bad request before reading it all
    off += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  // Everything it answers, until it closes; a hang is caught by the fuzzer's timeout.
  char buf[4096];
  while (ok) {
    pollfd p{fd, POLLIN, 0};
    // libFuzzer's timeout alarm interrupts waits now and then.
    int ready = ::poll(&p, 1, 10000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      std::fprintf(stderr, "endpoint: no answer and no close within 10 s\n");
      ok = false;
      break;
    }
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  ::close(fd);
  return ok;
}

}  // namespace kelvor::fuzz

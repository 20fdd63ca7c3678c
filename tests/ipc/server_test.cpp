#include "ipc/server.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "ipc/token.h"

namespace kelvor::ipc {
namespace {

using namespace std::chrono_literals;

// Generous bound for things that should happen at once; only reached when broken.
constexpr auto kPatience = 20s;

struct Reply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string contentType;
};

size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One request with libcurl; headers are full "Name: value" lines.
Reply request(uint16_t port, const std::string& path, const std::vector<std::string>& headers,
              const char* method = "GET") {
  Reply r;
  CURL* c = curl_easy_init();
  std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
  r.code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  char* ct = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) r.contentType = ct;
  curl_slist_free_all(list);
  curl_easy_cleanup(c);
  return r;
}

// A connected loopback TCP socket, closed on destruction.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // receive() gives -1 once this passes without anything arriving.
  void setReceiveTimeout(std::chrono::seconds t) {
    timeval tv{static_cast<time_t>(t.count()), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  void send(const std::string& s) { ASSERT_EQ(::send(fd_, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size())); }
  // Blocks until the server sends something or closes; bytes read, 0 on EOF, -1 on error.
  ssize_t receive() {
    char buf[256];
    return ::recv(fd_, buf, sizeof buf, 0);
  }
  // Everything until the server closes the connection.
  std::string receiveAll() {
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) all.append(buf, static_cast<size_t>(n));
    return all;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// A listening loopback socket that never answers, to occupy a port.
class PortBlocker {
 public:
  PortBlocker() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0;
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~PortBlocker() { ::close(fd_); }
  bool ok() const { return ok_; }
  uint16_t port() const { return port_; }
  // Accepts one connection and closes it at once.
  void acceptAndClose() {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c >= 0) ::close(c);
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  uint16_t port_ = 0;
};

class ServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  void SetUp() override {
    if (const char* v = getenv("XDG_CONFIG_HOME")) oldXdg_ = v;
    char tmpl[] = "/tmp/kelvor-ipc-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    configDir_ = tmpl;
    setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
    token_ = sharedToken(build::kSharedSecret, configDir_);
  }

  void TearDown() override {
    server_.reset();
    if (oldXdg_) setenv("XDG_CONFIG_HOME", oldXdg_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(configDir_);
  }

  // Starts a server on a free port serving whatever hosts_ holds.
  void startServer(uint16_t port = 0) {
    server_ = std::make_unique<Server>([this] { return hosts_; }, port);
    server_->start();
    ASSERT_TRUE(server_->listening());
    ASSERT_NE(server_->port(), 0);
  }

  std::string auth() const { return "Authorization: Bearer " + token_; }
  Reply getHosts(const std::string& path = "/v1/hosts") { return request(server_->port(), path, {auth()}); }

  std::string configDir_;
  std::optional<std::string> oldXdg_;
  std::string token_;
  std::optional<std::vector<HostEntry>> hosts_;
  std::unique_ptr<Server> server_;
};

const std::vector<HostEntry> kTwoHosts = {
    {"id-2", "web", "web.example.com", 2222, "deploy", "/home/a/.ssh/id_ed25519"},
    {"id-1", "db \"main\"", "10.0.0.5", 22, "", ""},
};
const std::string kTwoHostsBody =
    R"([{"id":"id-2","name":"web","host":"web.example.com","port":2222,"user":"deploy",)"
    R"("keyFile":"/home/a/.ssh/id_ed25519"},)"
    R"({"id":"id-1","name":"db \"main\"","host":"10.0.0.5","port":22,"user":"","keyFile":""}])"
    "\n";

TEST_F(ServerTest, ServesHostsInProviderOrder) {
  hosts_ = kTwoHosts;
  startServer();
  Reply r = getHosts();
  ASSERT_EQ(r.code, CURLE_OK);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "application/json");
  EXPECT_EQ(r.body, kTwoHostsBody);
}

TEST_F(ServerTest, QueryStringIsIgnored) {
  hosts_ = kTwoHosts;
  startServer();
  Reply r = getHosts("/v1/hosts?all=1&x=y");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, kTwoHostsBody);
}

TEST_F(ServerTest, EmptyOrUnreadableListIsNull) {
  const std::optional<std::vector<HostEntry>> cases[] = {std::vector<HostEntry>{}, std::nullopt};
  for (const auto& c : cases) {
    hosts_ = c;
    startServer();
    Reply r = getHosts();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/json");
    EXPECT_EQ(r.body, "null\n");
    server_->stop();
  }
}

TEST_F(ServerTest, OtherMethodIs405EvenWithToken) {
  hosts_ = kTwoHosts;
  startServer();
  for (const char* method : {"POST", "PUT", "DELETE", "get"}) {
    Reply r = request(server_->port(), "/v1/hosts", {auth()}, method);
    EXPECT_EQ(r.status, 405) << method;
    EXPECT_EQ(r.body, "method not allowed\n") << method;
    EXPECT_EQ(r.contentType.rfind("text/plain", 0), 0u) << r.contentType;
  }
}

TEST_F(ServerTest, MethodIsCheckedBeforeToken) {
  startServer();
  Reply r = request(server_->port(), "/v1/hosts", {}, "POST");
  EXPECT_EQ(r.status, 405);
}

TEST_F(ServerTest, WrongAuthorizationIs401) {
  hosts_ = kTwoHosts;
  startServer();
  std::string upper = token_;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  ASSERT_NE(upper, token_);
  const std::vector<std::vector<std::string>> cases = {
      {},                                                  // no header
      {"Authorization: bearer " + token_},                 // scheme in lower case
      {"Authorization: Bearer " + upper},                  // hex in upper case
      {"Authorization: " + token_},                        // no scheme
      {"Authorization: Bearer  " + token_},                // two spaces
      {"Authorization: Bearer " + token_ + "0"},           // one byte more
      {"Authorization: Bearer " + token_.substr(0, 63)},   // one byte less
      {"Authorization: Bearer " + sharedToken(build::kSharedSecret, "/elsewhere")},
      {"Authorization: Bearer"},
  };
  for (const auto& headers : cases) {
    Reply r = request(server_->port(), "/v1/hosts", headers);
    std::string label = headers.empty() ? "(none)" : headers[0];
    EXPECT_EQ(r.status, 401) << label;
    EXPECT_EQ(r.body, "unauthorized\n") << label;
    EXPECT_EQ(r.contentType.rfind("text/plain", 0), 0u) << r.contentType;
  }
}

TEST_F(ServerTest, OtherPathsAre404) {
  hosts_ = kTwoHosts;
  startServer();
  for (const char* path : {"/", "/v1/hosts/", "/v1/host", "/v2/hosts", "/V1/HOSTS", "/v1/hosts/x"}) {
    Reply r = request(server_->port(), path, {auth()});
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_NE(r.body, kTwoHostsBody) << path;
    // Routing comes before the method check.
    EXPECT_EQ(request(server_->port(), path, {auth()}, "POST").status, 404) << path;
  }
}

TEST_F(ServerTest, KeepAliveConnectionServesSeveralRequests) {
  hosts_ = kTwoHosts;
  startServer();
  RawClient c(server_->port());
  ASSERT_TRUE(c.connected());
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
  std::string req = "GET /v1/hosts HTTP/1.1\r\n" + host + auth() + "\r\n\r\n";
  // Two pipelined requests on one connection, then one that asks to close.
  c.send(req + req);
  c.send("GET /v1/hosts HTTP/1.1\r\n" + host + "Connection: close\r\n" + auth() + "\r\n\r\n");
  std::string all = c.receiveAll();
  size_t oks = 0, bodies = 0;
  for (size_t p = 0; (p = all.find("HTTP/1.1 200 OK\r\n", p)) != std::string::npos; p++) oks++;
  for (size_t p = 0; (p = all.find(kTwoHostsBody, p)) != std::string::npos; p++) bodies++;
  EXPECT_EQ(oks, 3u) << all;
  EXPECT_EQ(bodies, 3u) << all;
}

// A web page under a name of its own that resolves to 127.0.0.1 (DNS
// rebinding) must not read the host list: only the endpoint's own names pass.
TEST_F(ServerTest, HostOtherThanTheEndpointIs403) {
  hosts_ = kTwoHosts;
  startServer();
  const std::string port = std::to_string(server_->port());
  struct Case {
    std::string hostLine;  // "" sends no Host header (HTTP/1.0)
    int status;
  };
  const Case cases[] = {
      {"Host: 127.0.0.1:" + port, 200},
      {"Host: localhost:" + port, 200},
      {"Host: evil.example:" + port, 403},
      {"Host: evil.example", 403},
      {"Host: 127.0.0.1", 403},
      {"Host: localhost", 403},
      {"Host: 127.0.0.1:1" + port, 403},
      {"Host: 127.0.0.1:" + port + ".evil.example", 403},
      {"Host: 127.0.0.2:" + port, 403},
      {"", 403},
  };
  for (const auto& c : cases) {
    RawClient client(server_->port());
    ASSERT_TRUE(client.connected());
    std::string req = std::string("GET /v1/hosts HTTP/1.") + (c.hostLine.empty() ? "0" : "1") + "\r\n";
    if (!c.hostLine.empty()) req += c.hostLine + "\r\n";
    client.send(req + auth() + "\r\nConnection: close\r\n\r\n");
    std::string all = client.receiveAll();
    std::string want = (c.status == 200 ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 403 Forbidden\r\n");
    if (c.hostLine.empty()) want.replace(5, 3, "1.0");
    EXPECT_EQ(all.rfind(want, 0), 0u) << c.hostLine << "\n" << all;
    EXPECT_EQ(all.find(kTwoHostsBody) != std::string::npos, c.status == 200) << c.hostLine;
    // Refused before anything else: the body says so and nothing more.
    if (c.status == 403) {
      EXPECT_NE(all.find("\r\n\r\nforbidden\n"), std::string::npos) << all;
    }
  }
}

// A connection that sends no request, or only part of one, is closed.
TEST_F(ServerTest, ConnectionWithoutARequestIsClosed) {
  hosts_ = kTwoHosts;
  startServer();
  RawClient silent(server_->port());
  RawClient partial(server_->port());
  ASSERT_TRUE(silent.connected());
  ASSERT_TRUE(partial.connected());
  partial.send("GET /v1/hosts HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  for (RawClient* c : {&silent, &partial}) {
    c->setReceiveTimeout(kPatience);
    EXPECT_EQ(c->receive(), 0);  // -1: still open when the patience ran out
  }
  EXPECT_EQ(getHosts().status, 200);
}

// Descriptors held by this process, the test's own included.
std::size_t openDescriptors() {
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    n++;
  }
  return n;
}

// However many connections are opened, the server holds at most 64 at once:
// the others wait for it to accept them, taking none of its descriptors, and
// are served once the idle ones are closed.
TEST_F(ServerTest, ConcurrentConnectionsAreCapped) {
  hosts_ = kTwoHosts;
  startServer();
  const std::size_t before = openDescriptors();
  constexpr std::size_t kIdle = 100;
  std::vector<std::unique_ptr<RawClient>> idle;
  for (std::size_t i = 0; i < kIdle; i++) {
    idle.push_back(std::make_unique<RawClient>(server_->port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  // Connected after every idle one: answered once the server took it in,
  // after the ones before it (all of them, without a cap).
  RawClient last(server_->port());
  ASSERT_TRUE(last.connected());
  last.setReceiveTimeout(kPatience);
  last.send("GET /v1/hosts HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n" + auth() +
            "\r\n\r\n");
  ASSERT_GT(last.receive(), 0);
  // The test holds kIdle + 1 of them; the server's own side of each it took in.
  const std::size_t held = openDescriptors() - before - (kIdle + 1);
  EXPECT_LE(held, 64u);
}

TEST_F(ServerTest, AnswersManyConcurrentRequests) {
  hosts_ = kTwoHosts;
  startServer();
  constexpr int kClients = 200;
  std::latch go(kClients);
  std::vector<std::future<Reply>> replies;
  for (int i = 0; i < kClients; i++) {
    replies.push_back(std::async(std::launch::async, [&] {
      go.arrive_and_wait();
      return getHosts();
    }));
  }
  int good = 0;
  for (auto& f : replies) {
    Reply r = f.get();
    if (r.code == CURLE_OK && r.status == 200 && r.body == kTwoHostsBody) good++;
  }
  EXPECT_EQ(good, kClients);
}

TEST_F(ServerTest, HugeHeaderIsRefusedAndServerGoesOn) {
  hosts_ = kTwoHosts;
  startServer();
  Reply big = request(server_->port(), "/v1/hosts", {auth(), "X-Filler: " + std::string(1 << 20, 'a')});
  // Either a 431 answer or a closed connection, never the host list.
  EXPECT_TRUE(big.code != CURLE_OK || big.status == 431) << big.code << " " << big.status;
  EXPECT_NE(big.body, kTwoHostsBody);

  Reply next = getHosts();
  EXPECT_EQ(next.status, 200);
  EXPECT_EQ(next.body, kTwoHostsBody);
}

TEST_F(ServerTest, TakenPortLeavesServerIdle) {
  PortBlocker blocker;
  ASSERT_TRUE(blocker.ok());
  hosts_ = kTwoHosts;
  Server s([this] { return hosts_; }, blocker.port());
  s.start();
  EXPECT_FALSE(s.listening());
  EXPECT_EQ(s.port(), blocker.port());

  // The port's connections reach the other listener, which answers nothing.
  auto acceptor = std::async(std::launch::async, [&] { blocker.acceptAndClose(); });
  Reply r = request(blocker.port(), "/v1/hosts", {auth()});
  EXPECT_NE(r.code, CURLE_OK);
  EXPECT_EQ(r.status, 0);
  acceptor.get();

  s.stop();
  s.stop();
  EXPECT_FALSE(s.listening());
}

TEST_F(ServerTest, StopIsSafeWithoutStartAndTwice) {
  Server never([] { return std::nullopt; }, 0);
  never.stop();
  never.stop();
  EXPECT_FALSE(never.listening());

  startServer();
  server_->stop();
  EXPECT_FALSE(server_->listening());
  server_->stop();
}

TEST_F(ServerTest, PortIsFreeAgainAfterStop) {
  hosts_ = kTwoHosts;
  startServer();
  uint16_t port = server_->port();
  ASSERT_EQ(getHosts().status, 200);
  server_->stop();
  EXPECT_NE(request(port, "/v1/hosts", {auth()}).code, CURLE_OK);

  Server again([this] { return hosts_; }, port);
  again.start();
  ASSERT_TRUE(again.listening());
  EXPECT_EQ(again.port(), port);
  Reply r = request(port, "/v1/hosts", {auth()});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, kTwoHostsBody);
  again.stop();
}

TEST_F(ServerTest, StopClosesIdleConnections) {
  hosts_ = kTwoHosts;
  startServer();
  RawClient silent(server_->port());
  RawClient partial(server_->port());
  ASSERT_TRUE(silent.connected());
  ASSERT_TRUE(partial.connected());
  partial.send("GET /v1/hosts HTTP/1.1\r\nHost: x\r\n");
  // Connections are accepted in order: once a later one is answered, both are held by the server.
  ASSERT_EQ(getHosts().status, 200);

  auto stopped = std::async(std::launch::async, [this] { server_->stop(); });
  ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
  EXPECT_LE(silent.receive(), 0);
  EXPECT_LE(partial.receive(), 0);
}

TEST_F(ServerTest, StopWaitsForRequestInProgress) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  server_ = std::make_unique<Server>(
      [&] {
        entered.set_value();
        gate.wait();
        return std::optional<std::vector<HostEntry>>(kTwoHosts);
      },
      0);
  server_->start();
  ASSERT_TRUE(server_->listening());

  auto reply = std::async(std::launch::async, [this] { return getHosts(); });
  ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);
  auto stopped = std::async(std::launch::async, [this] { server_->stop(); });
  EXPECT_EQ(stopped.wait_for(200ms), std::future_status::timeout);

  release.set_value();
  Reply r = reply.get();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, kTwoHostsBody);
  ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
  EXPECT_FALSE(server_->listening());
}

}  // namespace
}  // namespace kelvor::ipc

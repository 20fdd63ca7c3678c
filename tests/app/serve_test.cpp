#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cstdio>
#include <future>
#include <optional>
#include <thread>
#include <vector>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/temp_dir.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using json = nlohmann::json;

// The program in browser mode, with its first output line read.
class ServeProcess {
 public:
  explicit ServeProcess(const std::string& token = "") {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      if (!token.empty()) setenv("KELVORSSH_TOKEN", token.c_str(), 1);
      execl(KELVORSSH_BIN, KELVORSSH_BIN, "--serve", "--port", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    stdout_ = fdopen(out[0], "r");
    char buf[512] = {0};
    if (fgets(buf, sizeof buf, stdout_)) line_ = buf;
  }
  ~ServeProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_) fclose(stdout_);
  }
  const std::string& line() const { return line_; }
  // SIGTERM and the exit code.
  int stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* stdout_ = nullptr;
  std::string line_;
};

class Page {
 public:
  Page(const std::string& port, const std::string& token) : ws_(ioc_) {
    tcp::resolver r(ioc_);
    asio::connect(ws_.next_layer(), r.resolve("127.0.0.1", port));
    ws_.handshake("127.0.0.1:" + port, "/bridge?token=" + token);
  }
  json call(const std::string& method, json args) {
    int id = ++next_;
    ws_.write(asio::buffer(json{{"id", id}, {"method", method}, {"args", args}}.dump()));
    for (;;) {
      beast::flat_buffer buf;
      ws_.read(buf);
      json f = json::parse(beast::buffers_to_string(buf.data()));
      if (f.contains("id") && f["id"] == id) return f;
    }
  }

 private:
  asio::io_context ioc_;
  websocket::stream<tcp::socket> ws_;
  int next_ = 0;
};

TEST(Serve, PrintsAddressAndRoundTripsCalls) {
  kelvor::testing::UserEnv env;
  ServeProcess proc;
  std::smatch m;
  std::regex re(R"(^KelvorSSH UI: http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64})\n$)");
  ASSERT_TRUE(std::regex_match(proc.line(), m, re)) << proc.line();
  Page page(m[1], m[2]);

  json hosts = page.call("ListHosts", json::array());
  ASSERT_EQ(hosts["result"].size(), 1u);
  EXPECT_EQ(hosts["result"][0]["auth_type"], "local");

  json saved = page.call("SaveHost", json::array({{{"name", "web"}, {"host", "example.org"}, {"username", "ops"},
                                                   {"auth_type", "password"}, {"password", "s3cret"}}}));
  ASSERT_TRUE(saved.contains("result")) << saved.dump();
  hosts = page.call("ListHosts", json::array());
  ASSERT_EQ(hosts["result"].size(), 2u);
  EXPECT_EQ(hosts["result"][1]["id"], saved["result"]);
  EXPECT_EQ(hosts["result"][1]["password"], "s3cret");

  EXPECT_EQ(page.call("GetHost", json::array({42}))["error"], "GetHost: argument 1: expected string");
  EXPECT_EQ(page.call("NoSuchMethod", json::array())["error"], "unknown method: NoSuchMethod");
  EXPECT_EQ(page.call("GetAllSettings", json::array())["result"]["theme"], "dark");

  EXPECT_EQ(proc.stop(), 0);
}

TEST(Serve, TokenFromEnvironment) {
  kelvor::testing::UserEnv env;
  const std::string token(64, 'c');
  ServeProcess proc(token);
  EXPECT_NE(proc.line().find("/#token=" + token), std::string::npos) << proc.line();
  EXPECT_EQ(proc.stop(), 0);
}

// The program's address and token from its first line.
struct Address {
  std::string port, token;
};
Address addressOf(const ServeProcess& proc) {
  std::smatch m;
  static const std::regex re(R"(^KelvorSSH UI: http://127\.0\.0\.1:(\d+)/#token=(\S+)\n$)");
  EXPECT_TRUE(std::regex_match(proc.line(), m, re)) << proc.line();
  return {m[1], m[2]};
}

// The program in browser mode with KELVORSSH_TOKEN set, run until it ends
// (an exit) or prints its address (then stopped): the exit code (-1 when it
// was serving) and what it wrote to standard error.
std::pair<int, std::string> runWithToken(const std::string& token) {
  int err[2];
  EXPECT_EQ(pipe(err), 0);
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    dup2(out[1], 1);
    close(err[0]);
    close(out[0]);
    setenv("KELVORSSH_TOKEN", token.c_str(), 1);
    execl(KELVORSSH_BIN, KELVORSSH_BIN, "--serve", "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  close(out[1]);
  char line[512] = {0};
  ssize_t n = read(out[0], line, sizeof line - 1);  // the address, or nothing when it stops
  if (n > 0) kill(pid, SIGTERM);
  std::string text;
  char buf[512];
  while ((n = read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(err[0]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  bool served = line[0] != 0;
  return {served ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : -2), text};
}

// A guessable token would open the page to anyone on this machine.
TEST(Serve, ShortTokenFromEnvironmentIsRefused) {
  kelvor::testing::UserEnv env;
  struct Case {
    std::string token;
    bool serves;
  };
  for (const Case& c : {Case{"short", false}, Case{std::string(31, 'd'), false}, Case{std::string(32, 'd'), true}}) {
    auto [code, err] = runWithToken(c.token);
    if (c.serves) {
      EXPECT_EQ(code, -1) << c.token << ": " << err;
    } else {
      EXPECT_EQ(code, 1) << c.token;
      EXPECT_NE(err.find("KELVORSSH_TOKEN must be at least 32 characters long"), std::string::npos) << err;
    }
  }
}

// A frame nested 75,000 levels deep is answered as an invalid request; the
// process and the page's connection go on.
TEST(Serve, DeeplyNestedFrameIsRefusedAndTheProcessGoesOn) {
  kelvor::testing::UserEnv env;
  ServeProcess proc;
  Address a = addressOf(proc);
  asio::io_context ioc;
  websocket::stream<tcp::socket> ws(ioc);
  asio::connect(ws.next_layer(), tcp::resolver(ioc).resolve("127.0.0.1", a.port));
  ws.handshake("127.0.0.1:" + a.port, "/bridge?token=" + a.token);
  const std::string deep = std::string(75000, '[') + std::string(75000, ']');
  const std::string refused = R"("error":"invalid request: nested deeper than 64 levels"})";
  struct Case {
    std::string frame, answer;
  };
  // Copying the id into the answer recursed over all of it: the process died.
  const Case cases[] = {
      {R"({"id":)" + deep + R"(,"method":"ListHosts","args":[]})", R"({"id":null,)" + refused},
      {R"({"id":1,"method":"SaveHost","args":[)" + deep + "]}", R"({"id":1,)" + refused},
  };
  beast::flat_buffer buf;
  for (const auto& c : cases) {
    ws.write(asio::buffer(c.frame));
    buf.clear();
    ws.read(buf);
    EXPECT_EQ(beast::buffers_to_string(buf.data()), c.answer);
  }
  ws.write(asio::buffer(std::string(R"({"id":2,"method":"ListHosts","args":[]})")));
  buf.clear();
  ws.read(buf);
  EXPECT_EQ(json::parse(beast::buffers_to_string(buf.data()))["result"].size(), 1u);
  EXPECT_EQ(proc.stop(), 0);
}

// A page of the real program as the browser's is: binary terminal output,
// acknowledged when asked to.
class BinaryPage {
 public:
  BinaryPage(const Address& a) : ws_(ioc_) {
    asio::connect(ws_.next_layer(), tcp::resolver(ioc_).resolve("127.0.0.1", a.port));
    ws_.read_message_max(0);
    ws_.handshake("127.0.0.1:" + a.port, "/bridge?token=" + a.token + "&batch=1&binary=1");
  }
  websocket::stream<tcp::socket>& ws() { return ws_; }
  void send(int id, const std::string& method, json args) {
    ws_.text(true);
    ws_.write(asio::buffer(json{{"id", id}, {"method", method}, {"args", args}}.dump()));
  }
  // Reads until the answer to id comes; terminal output read meanwhile is
  // acknowledged and its text added to output.
  json answer(int id) {
    for (;;) {
      std::optional<json> f = next();
      if (f && f->contains("id") && (*f)["id"] == id) return *f;
    }
  }
  // Reads until output holds marker.
  void outputUntil(const std::string& marker) {
    while (output.find(marker) == std::string::npos) (void)next();
  }
  std::string output;  // terminal output, only its last 64 KiB

 private:
  // One answer or event (the next in a batch), or nothing after binary output.
  std::optional<json> next() {
    if (!queued_.empty()) {
      json f = queued_.front();
      queued_.erase(queued_.begin());
      return f;
    }
    beast::flat_buffer buf;
    ws_.read(buf);
    std::string msg = beast::buffers_to_string(buf.data());
    if (!ws_.got_text()) {
      for (std::size_t at = 0; at < msg.size();) {
        std::size_t nameLen = static_cast<unsigned char>(msg[at++]);
        at += nameLen;
        std::size_t len = 0;
        for (int i = 0; i < 4; i++) len = (len << 8) | static_cast<unsigned char>(msg[at++]);
        output.append(msg, at, len);
        at += len;
      }
      if (output.size() > 128 * 1024) output.erase(0, output.size() - 64 * 1024);
      ws_.text(true);
      ws_.write(asio::buffer(json{{"ack", msg.size()}}.dump()));
      return std::nullopt;
    }
    json f = json::parse(msg);
    if (!f.is_array()) return f;
    for (auto& m : f) queued_.push_back(m);
    return next();
  }
  asio::io_context ioc_;
  websocket::stream<tcp::socket> ws_;
  std::vector<json> queued_;
};

// A page that never acknowledges its output neither holds the other page's
// terminal output up nor makes CloseTerminal wait; it is closed with the reason.
TEST(Serve, AStalledPageHoldsUpNeitherOtherPagesNorCloseTerminal) {
  kelvor::testing::UserEnv env;
  ServeProcess proc;
  Address a = addressOf(proc);
  BinaryPage stalled(a), page(a);
  // The stalled page reads (so that it can be told why it is closed) but
  // acknowledges nothing.
  auto stalledEnd = std::async(std::launch::async, [&] {
    for (;;) {
      beast::flat_buffer buf;
      beast::error_code ec;
      stalled.ws().read(buf, ec);
      if (ec == websocket::error::closed) return std::string(stalled.ws().reason().reason.data(), stalled.ws().reason().reason.size());
      if (ec) return "ended: " + ec.message();
    }
  });
  // Without the fix the output stops for good: cut the pages off then.
  std::promise<void> done;
  std::thread watchdog([&, finished = done.get_future()] {
    if (finished.wait_for(std::chrono::seconds(90)) == std::future_status::ready) return;
    ADD_FAILURE() << "terminal output or CloseTerminal still waiting after 90 s";
    beast::error_code ec;
    page.ws().next_layer().shutdown(tcp::socket::shutdown_both, ec);
    stalled.ws().next_layer().shutdown(tcp::socket::shutdown_both, ec);
  });
  try {
    page.send(1, "ListHosts", json::array());
    std::string local = page.answer(1)["result"][0]["id"];
    page.send(2, "OpenTerminal", {local, 80, 24});
    json term = page.answer(2);
    ASSERT_TRUE(term.contains("result")) << term.dump();
    std::string id = term["result"];
    // 100 MB of output, far more than one page may be behind by, then a
    // marker that the typed line itself does not hold.
    page.send(3, "TerminalInput", {id, "head -c 100000000 /dev/zero | tr '\\0' x; echo; echo END$((6*7))\n"});
    (void)page.answer(3);
    page.outputUntil("END42");
    page.send(4, "CloseTerminal", {id});
    EXPECT_TRUE(page.answer(4).contains("result"));
  } catch (const std::exception& e) {
    ADD_FAILURE() << "page: " << e.what();
  }
  done.set_value();
  watchdog.join();
  EXPECT_EQ(stalledEnd.get().rfind("too slow: ", 0), 0u);
  EXPECT_EQ(proc.stop(), 0);
}

// Connections that send nothing cannot lock the real page out: 70 of them
// leave room for it, and they are closed soon.
TEST(Serve, IdleConnectionsDoNotLockThePageOut) {
  kelvor::testing::UserEnv env;
  ServeProcess proc;
  Address a = addressOf(proc);
  asio::io_context ioc;
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 70; i++) {
    idle.emplace_back(ioc);
    asio::connect(idle.back(), tcp::resolver(ioc).resolve("127.0.0.1", a.port));
  }
  // The last one is known to be accepted once the page, connected after it, is answered.
  try {
    Page page(a.port, a.token);
    EXPECT_EQ(page.call("ListHosts", json::array())["result"].size(), 1u);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the page could not connect: " << e.what();
  }
  // Each idle one is closed well before 10 s; wait at most 8 s for the last.
  for (auto& s : idle) {
    struct timeval tv {8, 0};
    setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto& s : idle) {
    char c;
    ssize_t n = recv(s.native_handle(), &c, 1, 0);
    EXPECT_EQ(n, 0) << "an idle connection was still open after "
                    << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count()
                    << " s";
    if (n != 0) break;
  }
  EXPECT_EQ(proc.stop(), 0);
}

TEST(Serve, BrokenStoreStopsWithMessage) {
  kelvor::testing::UserEnv env;
  // A file where the data folder should be.
  FILE* f = fopen((env.configDir() + "/KelvorSSH").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    execl(KELVORSSH_BIN, KELVORSSH_BIN, "--serve", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  char buf[512] = {0};
  ssize_t n = read(err[0], buf, sizeof buf - 1);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf).rfind("failed to open store: mkdir: ", 0), 0u) << buf;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

}  // namespace

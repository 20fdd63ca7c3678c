#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cstdio>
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

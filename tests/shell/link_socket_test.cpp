// Handing links from a second start of the program to the running instance.
#include "shell/link_socket.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "support/event_recorder.h"
#include "support/temp_dir.h"

namespace kelvor::shell {
namespace {

// Collects what a listener receives.
struct Inbox {
  // The handler runs on a different thread from the test, which sits in sendLink until the receipt
  // comes, so links is touched only under this lock.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> links;
  // The returned handler keeps a pointer to this Inbox, so the Inbox must outlive the listener.
  // The tests declare it first, which makes it the last to be destroyed.
  LinkListener::Handler handler() {
    return [this](const std::string& l) {
      std::lock_guard<std::mutex> lock(mu);
      links.push_back(l);
      cv.notify_all();
    };
  }
};

TEST(LinkSocket, PathIsInTheDataFolder) {
  kelvor::testing::UserEnv env;
  auto p = linkSocketPath();
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p.value(), env.dataDir() + "/instance.sock");
}

TEST(LinkSocket, LinkArrivesWithReceiptAndOwnerOnlyModes) {
  kelvor::testing::UserEnv env;
  std::string path = linkSocketPath().value();
  Inbox inbox;
  LinkListener listener(inbox.handler());
  auto st = listener.listen(path);
  ASSERT_TRUE(st.ok()) << st.error();

  struct stat sb {};
  ASSERT_EQ(::stat(path.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISSOCK(sb.st_mode));
  // The mask drops the file type bits and leaves the permissions: 0600 lets only the owner
  // connect, and 0700 on the folder keeps other users from reaching the socket by its path.
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(env.dataDir().c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0700u);

  // The %20 must come out as it went in: the socket carries the link as plain text and leaves
  // decoding to whoever handles it.
  const std::string link = "kelvor-ssh://import?host=a&password=p%20w";
  auto sent = sendLink(path, link);
  ASSERT_TRUE(sent.ok()) << sent.error();
  // The receipt comes after the handler ran: no waiting needed here.
  std::lock_guard<std::mutex> lock(inbox.mu);
  ASSERT_EQ(inbox.links.size(), 1u);
  EXPECT_EQ(inbox.links[0], link);
}

TEST(LinkSocket, NobodyListeningIsAnError) {
  kelvor::testing::UserEnv env;
  std::string path = linkSocketPath().value();
  EXPECT_FALSE(sendLink(path, "kelvor-ssh://import?host=a").ok());
  {
    // No stop() here: leaving the block destroys the listener, and that alone has to remove the
    // socket file.
    LinkListener listener([](const std::string&) {});
    ASSERT_TRUE(listener.listen(path).ok());
  }
  // A stopped listener removes its socket.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(sendLink(path, "kelvor-ssh://import?host=a").ok());
}

TEST(LinkSocket, SecondListenerIsRefusedWhileTheFirstLives) {
  kelvor::testing::UserEnv env;
  std::string path = linkSocketPath().value();
  Inbox first;
  LinkListener a(first.handler());
  ASSERT_TRUE(a.listen(path).ok());
  LinkListener b([](const std::string&) {});
  EXPECT_FALSE(b.listen(path).ok());
  // Sent after the refusal, this shows that the failed attempt left the first listener's socket in
  // place and still answering.
  ASSERT_TRUE(sendLink(path, "x").ok());
  std::lock_guard<std::mutex> lock(first.mu);
  EXPECT_EQ(first.links.size(), 1u);
}

TEST(LinkSocket, StaleSocketOfAnEndedInstanceIsReplaced) {
  kelvor::testing::UserEnv env;
  std::string path = linkSocketPath().value();
  // bind() does not create folders, and no listener has run yet that could have made this one.
  std::filesystem::create_directories(env.dataDir());
  // A socket file nobody listens on, as a killed instance leaves behind.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  // bind() creates the file and close() does not remove it, so the path stays taken while
  // connections to it are refused.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));

  Inbox inbox;
  LinkListener listener(inbox.handler());
  // A plain bind() to an existing path fails, so listen() has to clear the leftover first, yet
  // still refuse when a live listener answers, as the test before this one demands.
  auto st = listener.listen(path);
  ASSERT_TRUE(st.ok()) << st.error();
  ASSERT_TRUE(sendLink(path, "y").ok());
}

TEST(LinkSocket, HandedOverLinkCreatesAHostInTheRunningApp) {
  setenv("USER", "tester", 1);
  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  kelvor::testing::EventRecorder recorder(events);
  auto cfg = app::defaultServiceConfig();
  cfg.integrationPort = 0;
  app::App app(events, dialogs, cfg);
  ASSERT_TRUE(app.startup().ok());
  LinkListener listener([&app](const std::string& l) { app.handleOpenURL(l); });
  ASSERT_TRUE(listener.listen(linkSocketPath().value()).ok());

  ASSERT_TRUE(sendLink(linkSocketPath().value(), "kelvor-ssh://import?host=handed.example&user=carol&port=2200").ok());
  ASSERT_TRUE(recorder.waitFor(1)) << "no host:imported event";
  // The first recorded event must be the import, so an event emitted earlier, during startup,
  // would fail the test. Its first argument is the new host's id, used for the lookup below.
  auto ev = recorder.all()[0];
  EXPECT_EQ(ev.first, "host:imported");
  auto h = app.hosts().get(ev.second[0].get<std::string>());
  ASSERT_TRUE(h.ok()) << h.error();
  EXPECT_EQ(h.value().host, "handed.example");
  EXPECT_EQ(h.value().username, "carol");
  EXPECT_EQ(h.value().port, 2200);
  // The listener stops before the app shuts down because its handler calls into the app.
  listener.stop();
  app.shutdown();
}

// A second start hands its link over; while it runs, its command line no longer
// shows the link (which may carry a password).
TEST(LinkSocket, AStartedProgramDoesNotKeepTheLinkInItsCommandLine) {
  kelvor::testing::UserEnv env;
  const std::string link = "kelvor-ssh://import?host=h.example&user=u&password=s3cr3t-pw";
  // These three are filled in while the child runs: the handler needs the pid to find the child's
  // entry in /proc.
  pid_t child = -1;
  std::string cmdline;
  bool read = false;
  LinkListener listener([&](const std::string& l) {
    // The sender waits for the receipt, which goes out after this returns: it is still running.
    EXPECT_EQ(l, link);
    // Arguments in this file are separated by NUL bytes, so it is read whole as binary, not line
    // by line.
    std::ifstream in("/proc/" + std::to_string(child) + "/cmdline", std::ios::binary);
    cmdline.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    read = true;
  });
  ASSERT_TRUE(listener.listen(linkSocketPath().value()).ok());
  std::string bin = KELVORSSH_BIN;
  std::vector<char*> argv = {bin.data(), const_cast<char*>(link.c_str()), nullptr};
  ASSERT_EQ(posix_spawn(&child, bin.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that ended well got its receipt first, so the handler has already filled cmdline and
  // read by now.
  listener.stop();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // An empty cmdline would pass both searches below. This check and the last one, that the text
  // begins with the program's path, prove that something real was read.
  ASSERT_TRUE(read) << "the link never arrived";
  EXPECT_EQ(cmdline.find("s3cr3t"), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.find("kelvor-ssh:"), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.rfind(bin, 0), 0u) << cmdline;
}

}  // namespace
}  // namespace kelvor::shell

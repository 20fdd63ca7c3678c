// SFTPSession against a real OpenSSH sftp-server on a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sftp/pipe_channel.h"
#include "sftp/session.h"
#include "support/temp_dir.h"

namespace kelvor::sftp {
namespace {

namespace fs = std::filesystem;
using testing::ServerSession;
using testing::startServerSession;

// The same size and seed give the same bytes on every run, so a failure can be repeated. Tests
// that compare several contents use different seeds, which makes mixed-up data visible.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Replaces any old content. ASSERT_TRUE returns from this helper only: after a failed write the
// calling test is marked as failed but still runs on.
void writeLocal(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << data;
  ASSERT_TRUE(f.good()) << path;
}

// A missing file reads as an empty string, so comparing with "" does not prove that the file
// exists. The tests for empty files therefore ask for file_size.
std::string readLocal(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Uses lstat, so a link would show its own mode and not its target's. The mask drops the file type
// and keeps the permissions with setuid, setgid and sticky: 0100640 becomes 0640.
uint32_t permsOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Gives each test its own folder and a session on its own server process. Tests prepare and check
// files directly on the local disk, which the server sees too, and use the session only for the
// operation under test. Members are destroyed in reverse order, so srv_ goes before tmp_.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }

  void start(const std::vector<std::string>& extraArgs) {
    Result<ServerSession> s = startServerSession(extraArgs);
    ASSERT_TRUE(s.ok()) << s.error();
    // The assignment drops the previous channel and session. A test can thus call start() again to
    // go on with a server run under other arguments, while the files in tmp_ stay.
    srv_ = std::move(s).value();
  }
  SFTPSession& session() { return *srv_.session; }

  kelvor::testing::TempDir tmp_;
  ServerSession srv_;
};

TEST_F(SessionTest, ListDirBuildsEntriesInServerOrder) {
  const std::string dir = tmp_.sub("list");
  fs::create_directories(dir + "/sub");
  writeLocal(dir + "/file.txt", "hello");
  ::chmod((dir + "/file.txt").c_str(), 0640);
  // Sets access and modification time to a whole second, so that modTime can be compared exactly.
  struct timeval tv[2] = {{1600000000, 0}, {1600000000, 0}};
  ::utimes((dir + "/file.txt").c_str(), tv);
  writeLocal(dir + "/.hidden", "");
  fs::create_directory_symlink("sub", dir + "/link");
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);

  Result<std::vector<FileEntry>> r = session().ListDir(dir);
  ASSERT_TRUE(r.ok()) << r.error();
  // Looked up by name, because the order in which a server lists a folder is not predictable.
  std::map<std::string, FileEntry> byName;
  for (const auto& e : r.value()) byName[e.name] = e;
  // The five are sub, file.txt, .hidden, link and pipe.
  EXPECT_EQ(byName.size(), 5u);  // no "." or ".."
  const FileEntry& f = byName.at("file.txt");
  EXPECT_EQ(f.path, dir + "/file.txt");
  EXPECT_EQ(f.size, 5);
  EXPECT_EQ(f.mode, "-rw-r-----");
  EXPECT_FALSE(f.isDir);
  EXPECT_EQ(f.modTime.unixSeconds, 1600000000);
  EXPECT_TRUE(byName.at("sub").isDir);
  EXPECT_EQ(byName.at("sub").mode.substr(0, 1), "d");
  // The entry describes the link itself, so isDir is false although the link leads to a folder.
  // Its mode starts with a capital L, unlike the small l that ls prints.
  EXPECT_FALSE(byName.at("link").isDir);
  EXPECT_EQ(byName.at("link").mode, "Lrwxrwxrwx");
  EXPECT_EQ(byName.at("pipe").mode, "prw-------");
  EXPECT_EQ(byName.count(".hidden"), 1u);
}

// The path of an entry is the folder as given, a slash and the name, with no tidying: "/" gives
// "//etc", and a folder given with a trailing slash gives "home//user". The first half needs a
// real /etc folder on the machine.
TEST_F(SessionTest, ListDirJoinsPathsPlainly) {
  Result<std::vector<FileEntry>> root = session().ListDir("/");
  ASSERT_TRUE(root.ok()) << root.error();
  auto etc = std::find_if(root.value().begin(), root.value().end(), [](const FileEntry& e) { return e.name == "etc"; });
  ASSERT_NE(etc, root.value().end());
  EXPECT_EQ(etc->path, "//etc");
  EXPECT_TRUE(etc->isDir);

  fs::create_directories(tmp_.sub("home/user"));
  Result<std::vector<FileEntry>> home = session().ListDir(tmp_.sub("home/"));
  ASSERT_TRUE(home.ok()) << home.error();
  ASSERT_EQ(home.value().size(), 1u);
  EXPECT_EQ(home.value()[0].path, tmp_.sub("home//user"));
}

// An empty folder is a success with no entries and must stay distinct from a missing one, whose
// error names the operation, the path and the server's message.
TEST_F(SessionTest, ListDirEmptyAndMissing) {
  fs::create_directories(tmp_.sub("empty"));
  Result<std::vector<FileEntry>> empty = session().ListDir(tmp_.sub("empty"));
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_TRUE(empty.value().empty());

  Result<std::vector<FileEntry>> missing = session().ListDir(tmp_.sub("missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "listdir " + tmp_.sub("missing") + ": No such file");
}

TEST_F(SessionTest, ListDirOfTenThousandEntries) {
  const std::string dir = tmp_.sub("many");
  fs::create_directories(dir);
  std::set<std::string> want;
  for (int i = 0; i < 10000; i++) {
    // Adds 0 to 49 letters, so entry 7 becomes "entry-7xxxxxxx" and the lengths keep changing. The
    // number keeps each name unique. Together the names take about 344,000 bytes, so the list has
    // to be put together from several replies.
    std::string name = "entry-" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), 'x');
    int fd = ::open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    want.insert(name);
  }
  Result<std::vector<FileEntry>> r = session().ListDir(dir);
  ASSERT_TRUE(r.ok()) << r.error();
  std::set<std::string> got;
  for (const auto& e : r.value()) got.insert(e.name);
  // The set alone would hide an entry delivered twice, so the plain count is checked as well.
  EXPECT_EQ(r.value().size(), 10000u);
  EXPECT_EQ(got, want);
}

TEST_F(SessionTest, ReadFileSizeLimit) {
  struct Case {
    std::size_t size;
    std::string error;  // empty: success
  };
  // The limit is inclusive: 1048576 bytes (1 MiB) still pass, and one byte more fails with the
  // actual size after the colon.
  const Case cases[] = {{0, ""}, {1048576, ""}, {1048577, "FILE_TOO_LARGE:1048577"}, {5000000, "FILE_TOO_LARGE:5000000"}};
  for (const Case& c : cases) {
    const std::string path = tmp_.sub("f" + std::to_string(c.size));
    std::string content(c.size, 'a');
    // Puts a three-byte character in place of three letters, so the size under test stays the
    // same. The condition spares the empty string, where replacing at position 3 would throw.
    if (c.size > 10) content.replace(3, 3, "\xe2\x82\xac");  // a euro sign in the middle
    writeLocal(path, content);
    Result<std::string> r = session().ReadFile(path);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r.value(), content);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST_F(SessionTest, ReadFileErrors) {
  // In UTF-8 the byte e9 opens a three-byte character, but here the text ends after it, so the
  // content is invalid.
  writeLocal(tmp_.sub("latin1"), "caf\xe9");
  EXPECT_EQ(session().ReadFile(tmp_.sub("latin1")).error(), "file is not valid UTF-8 text");
  EXPECT_EQ(session().ReadFile(tmp_.sub("nope")).error(), "stat " + tmp_.sub("nope") + ": No such file");

  writeLocal(tmp_.sub("ok"), "fine");
  // The earlier "stat" error shows that the size is asked for before the file is opened. With only
  // open refused, ReadFile gets past that step and the error names the open instead.
  start({"-P", "open"});  // a server that refuses to open files
  EXPECT_EQ(session().ReadFile(tmp_.sub("ok")).error(), "open " + tmp_.sub("ok") + ": Permission denied");
}

TEST_F(SessionTest, WriteFileWritesExactBytes) {
  const std::string path = tmp_.sub("w");
  // The three writes go from long to short to empty on one path, so bytes left over from an
  // earlier, longer content would show up.
  const std::string big = randomBytes(300000, 1);  // several chunks, not text: written as given
  ASSERT_TRUE(session().WriteFile(path, big).ok());
  EXPECT_EQ(readLocal(path), big);
  ASSERT_TRUE(session().WriteFile(path, "short").ok());
  EXPECT_EQ(readLocal(path), "short");
  ASSERT_TRUE(session().WriteFile(path, "").ok());
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(SessionTest, WriteFileErrors) {
  // WriteFile does not create missing parent folders, unlike MkDir and the local side of Download.
  const std::string missingDir = tmp_.sub("no/such/dir/file");
  EXPECT_EQ(session().WriteFile(missingDir, "x").error(), "open for write " + missingDir + ": No such file");
  start({"-R"});  // read-only server
  EXPECT_EQ(session().WriteFile(tmp_.sub("ro"), "x").error(), "open for write " + tmp_.sub("ro") + ": Permission denied");
  // A refused write must not leave even an empty file behind.
  EXPECT_FALSE(fs::exists(tmp_.sub("ro")));
}

TEST_F(SessionTest, MkDirCreatesParentsAndToleratesExisting) {
  const std::string deep = tmp_.sub("a/b/c");
  ASSERT_TRUE(session().MkDir(deep).ok());
  EXPECT_TRUE(fs::is_directory(deep));
  writeLocal(deep + "/keep", "k");
  ASSERT_TRUE(session().MkDir(deep).ok());  // existing: nothing changes
  EXPECT_EQ(readLocal(deep + "/keep"), "k");
  // A trailing slash is accepted and must not count as one more, nameless folder.
  ASSERT_TRUE(session().MkDir(tmp_.sub("x/y/")).ok());
  EXPECT_TRUE(fs::is_directory(tmp_.sub("x/y")));

  writeLocal(tmp_.sub("plain"), "");
  // An existing path is tolerated only if it is a folder. For a path below a plain file the test
  // asks just for a failure and leaves the wording open.
  EXPECT_EQ(session().MkDir(tmp_.sub("plain")).error(), "mkdir " + tmp_.sub("plain") + ": not a directory");
  EXPECT_FALSE(session().MkDir(tmp_.sub("plain/child")).ok());
}

TEST_F(SessionTest, DeleteFilesAndEmptyFoldersOnly) {
  writeLocal(tmp_.sub("f"), "x");
  fs::create_directories(tmp_.sub("empty"));
  fs::create_directories(tmp_.sub("full/inner"));
  ASSERT_TRUE(session().Delete(tmp_.sub("f")).ok());
  ASSERT_TRUE(session().Delete(tmp_.sub("empty")).ok());
  EXPECT_FALSE(fs::exists(tmp_.sub("f")));
  EXPECT_FALSE(fs::exists(tmp_.sub("empty")));
  // A folder with content is refused and nothing inside is touched: Delete does not recurse.
  Status full = session().Delete(tmp_.sub("full"));
  EXPECT_FALSE(full.ok());
  EXPECT_TRUE(fs::exists(tmp_.sub("full/inner")));
  // Errors from Delete carry the bare message, without the operation and path that ListDir puts in
  // front.
  EXPECT_EQ(session().Delete(tmp_.sub("gone")).error(), "No such file");
}

TEST_F(SessionTest, Rename) {
  writeLocal(tmp_.sub("old"), "data");
  ASSERT_TRUE(session().Rename(tmp_.sub("old"), tmp_.sub("new")).ok());
  EXPECT_EQ(readLocal(tmp_.sub("new")), "data");
  EXPECT_FALSE(fs::exists(tmp_.sub("old")));
  EXPECT_EQ(session().Rename(tmp_.sub("old"), tmp_.sub("other")).error(), "No such file");
}

TEST_F(SessionTest, OddPathsArePassedAsGiven) {
  // Names that a shell or a trimming step would change: a quote, double and trailing blanks, a
  // variable with a semicolon, a line break, and a letter outside ASCII. Each one serves as part
  // of a folder name, as a file name and as file content.
  for (const std::string name : {"it's", "two  blanks ", "$HOME;x", "new\nline", "\xc3\xbc"}) {
    const std::string dir = tmp_.sub("d " + name);
    ASSERT_TRUE(session().MkDir(dir).ok()) << name;
    const std::string file = dir + "/" + name;
    // The name is also the content, so it has to be valid UTF-8 for ReadFile to return it.
    ASSERT_TRUE(session().WriteFile(file, name).ok()) << name;
    Result<std::string> back = session().ReadFile(file);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), name);
    Result<std::vector<FileEntry>> list = session().ListDir(dir);
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_EQ(list.value().size(), 1u);
    EXPECT_EQ(list.value()[0].name, name);
    ASSERT_TRUE(session().Rename(file, file + ".2").ok());
    ASSERT_TRUE(session().Delete(file + ".2").ok());
    // Succeeds only if the folder is empty again, which confirms that the rename and the delete
    // above hit exactly the intended file.
    ASSERT_TRUE(session().Delete(dir).ok());
  }
}

TEST_F(SessionTest, UploadReportsEveryChunk) {
  const std::string content = randomBytes(100000, 2);
  writeLocal(tmp_.sub("up"), content);
  std::vector<std::pair<int64_t, int64_t>> calls;
  Status st = session().Upload(tmp_.sub("up"), tmp_.sub("remote"), [&](int64_t d, int64_t t) { calls.emplace_back(d, t); });
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_EQ(readLocal(tmp_.sub("remote")), content);
  // The first number is the running sum, not the size of one chunk. 100000 bytes are three chunks
  // of 32768, together 98304, and a last one of 1696.
  EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{
                       {32768, 100000}, {65536, 100000}, {98304, 100000}, {100000, 100000}}));
}

TEST_F(SessionTest, DownloadCreatesFoldersAndReportsEveryChunk) {
  const std::string content = randomBytes(100000, 3);
  writeLocal(tmp_.sub("src"), content);
  const std::string target = tmp_.sub("new/folders/here/dst");
  std::vector<std::pair<int64_t, int64_t>> calls;
  Status st = session().Download(tmp_.sub("src"), target, [&](int64_t d, int64_t t) { calls.emplace_back(d, t); });
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_EQ(readLocal(target), content);
  EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{
                       {32768, 100000}, {65536, 100000}, {98304, 100000}, {100000, 100000}}));
  // New folders get 0755 less the process's umask: 022 leaves 0755, 077 leaves 0700. The umask can
  // only be read by setting it, so the lambda sets 0 and puts the old value back at once. It looks
  // at a folder in the middle of the path, since Download has to create all of them.
  EXPECT_EQ(permsOf(tmp_.sub("new/folders")), 0755u & ~[] {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }());
}

// With no chunk there is no report, not even one of 0 out of 0, so a caller cannot rely on the
// callback to learn that a transfer is over. The target must still be created, or emptied if it
// had content.
TEST_F(SessionTest, ZeroByteTransfersMakeNoProgressCalls) {
  writeLocal(tmp_.sub("zero"), "");
  writeLocal(tmp_.sub("stale"), "old content");
  int calls = 0;
  ASSERT_TRUE(session().Download(tmp_.sub("zero"), tmp_.sub("stale"), [&](int64_t, int64_t) { calls++; }).ok());
  ASSERT_TRUE(session().Upload(tmp_.sub("zero"), tmp_.sub("zero2"), [&](int64_t, int64_t) { calls++; }).ok());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(fs::file_size(tmp_.sub("stale")), 0u);
  EXPECT_EQ(fs::file_size(tmp_.sub("zero2")), 0u);
}

// The start of each message tells which side failed. Local errors add the path and the system's
// text, "No such file or directory", while remote ones end in the server's shorter "No such file".
TEST_F(SessionTest, TransferOpenErrors) {
  struct Case {
    const char* what;
    std::function<Status()> run;
    std::string error;
  };
  fs::create_directories(tmp_.sub("adir"));
  writeLocal(tmp_.sub("exists"), "x");
  const Case cases[] = {
      {"upload, local missing", [&] { return session().Upload(tmp_.sub("nope"), tmp_.sub("r"), nullptr); },
       "open local file: open " + tmp_.sub("nope") + ": No such file or directory"},
      {"upload, remote folder missing",
       [&] { return session().Upload(tmp_.sub("exists"), tmp_.sub("no/dir/r"), nullptr); },
       "open remote file: No such file"},
      {"download, remote missing", [&] { return session().Download(tmp_.sub("nope"), tmp_.sub("l"), nullptr); },
       "open remote file: No such file"},
      {"download, local is a folder",
       [&] { return session().Download(tmp_.sub("exists"), tmp_.sub("adir"), nullptr); },
       "create local file: open " + tmp_.sub("adir") + ": Is a directory"},
  };
  // All cases share one session, so each also shows that a transfer that failed to open leaves the
  // session usable for the next.
  for (const Case& c : cases) EXPECT_EQ(c.run().error(), c.error) << c.what;
}

// Transfers at the same time on one session each see only their own progress.
TEST_F(SessionTest, ConcurrentTransfersHaveTheirOwnProgress) {
  constexpr int kTransfers = 6;
  std::vector<std::string> contents;
  for (int i = 0; i < kTransfers; i++) {
    // Each transfer gets its own size, 200000, 323457 and so on, and its own seed. A report or a
    // byte that strays into another transfer is therefore noticed.
    contents.push_back(randomBytes(static_cast<std::size_t>(200000 + i * 123457), 10 + i));
    writeLocal(tmp_.sub("in" + std::to_string(i)), contents.back());
  }
  // Sized before the threads start, so each thread writes only to its own element and no lock is
  // needed. Failures are noted here and checked after the joins.
  std::vector<std::vector<int64_t>> seen(kTransfers);
  std::vector<std::string> errors(kTransfers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kTransfers; i++) {
    // i is captured by value, because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      const int64_t total = static_cast<int64_t>(contents[static_cast<std::size_t>(i)].size());
      auto progress = [&, i, total](int64_t d, int64_t t) {
        if (t != total) errors[static_cast<std::size_t>(i)] = "foreign total";
        seen[static_cast<std::size_t>(i)].push_back(d);
      };
      const std::string n = std::to_string(i);
      Status st = i % 2 == 0 ? session().Upload(tmp_.sub("in" + n), tmp_.sub("out" + n), progress)
                             : session().Download(tmp_.sub("in" + n), tmp_.sub("out" + n), progress);
      if (!st) errors[static_cast<std::size_t>(i)] = st.error();
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kTransfers; i++) {
    const auto idx = static_cast<std::size_t>(i);
    EXPECT_EQ(errors[idx], "") << i;
    EXPECT_EQ(readLocal(tmp_.sub("out" + std::to_string(i))), contents[idx]) << i;
    const int64_t total = static_cast<int64_t>(contents[idx].size());
    // Rounds up to whole chunks: 200000 bytes in chunks of 32768 need 7 reports.
    ASSERT_EQ(seen[idx].size(), static_cast<std::size_t>((total + kChunkSize - 1) / kChunkSize)) << i;
    for (std::size_t k = 0; k < seen[idx].size(); k++) {
      // Report k stands at k + 1 full chunks, capped at the total: for 200000 bytes the seventh is
      // 200000, not 229376.
      EXPECT_EQ(seen[idx][k], std::min<int64_t>(static_cast<int64_t>(k + 1) * kChunkSize, total));
    }
  }
}

// The server dies while a transfer runs: the call fails at once, and the
// target keeps its old content (or stays absent); a download leaves nothing
// of its own behind.
TEST_F(SessionTest, ServerKilledMidTransfer) {
  // 64 MiB is far more than the pipes hold, so a kill at the first report comes while most of the
  // data is still to be moved.
  const std::size_t size = 64u << 20;
  {
    std::ofstream f(tmp_.sub("big"), std::ios::binary);
    std::string block = randomBytes(1 << 20, 5);
    for (std::size_t i = 0; i < size / block.size(); i++) f << block;
  }
  struct Case {
    bool upload;
  };
  for (Case c : {Case{false}, Case{true}}) {
    // Each round needs a fresh server, because the one before it was killed.
    start({});
    const std::string target = tmp_.sub(c.upload ? "partial-up" : "partial-down");
    const std::string old = randomBytes(70000, 6);
    if (c.upload) writeLocal(target, old);  // the download's target is absent
    int64_t lastDone = 0;
    auto began = std::chrono::steady_clock::now();
    auto progress = [&](int64_t d, int64_t) {
      // lastDone is 0 only until the first report has been stored, so the kill is sent once.
      if (lastDone == 0) srv_.channel->kill();
      lastDone = d;
    };
    Status st = c.upload ? session().Upload(tmp_.sub("big"), target, progress)
                         : session().Download(tmp_.sub("big"), target, progress);
    auto took = std::chrono::steady_clock::now() - began;
    ASSERT_FALSE(st.ok()) << (c.upload ? "upload" : "download");
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // reason after it open.
    EXPECT_EQ(st.error().rfind("connection lost", 0), 0u) << st.error();
    EXPECT_LT(took, std::chrono::seconds(10));
    if (c.upload) {
      // The old content survives because the upload writes to a file of its own in the same
      // folder, which is the one counted below.
      EXPECT_EQ(readLocal(target), old);
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp_.path())) {
      const std::string name = e.path().filename().string();
      if (name.find(".kelvorssh-") != std::string::npos) left.push_back(name);
    }
    // The server could not be asked to remove the upload's file.
    EXPECT_EQ(left.size(), c.upload ? 1u : 0u) << (c.upload ? "upload" : "download");
    // Removed so that a leftover is not counted again in a later round.
    for (const auto& name : left) fs::remove(tmp_.sub(name));
    // The session is finished; every later call fails instead of hanging.
    EXPECT_FALSE(session().ListDir(tmp_.path()).ok());
  }
}

TEST_F(SessionTest, CloseFailsLaterOperations) {
  session().Close();
  // Calls after Close() fail with the session's own message, framed as usual: ListDir puts
  // operation and path in front, Delete gives the bare text.
  EXPECT_EQ(session().ListDir("/").error(), "listdir /: session closed");
  EXPECT_EQ(session().Delete("/x").error(), "session closed");
}

TEST_F(SessionTest, ChmodSendsTheLowTwelveBits) {
  struct Case {
    uint32_t mode;
    uint32_t want;
  };
  // Bits above 07777 hold the file type and must be dropped: 0100600, a regular file's full mode,
  // sets 0600, and 0170777 sets 0777. Setuid, setgid and sticky lie within the twelve bits and are
  // kept, as 04755 shows.
  const Case cases[] = {{0755, 0755}, {04755, 04755}, {0100600, 0600}, {0170777, 0777}, {07777, 07777}};
  writeLocal(tmp_.sub("f"), "x");
  for (const Case& c : cases) {
    ASSERT_TRUE(session().Chmod(tmp_.sub("f"), ChmodOpts{c.mode, false, "all"}).ok());
    EXPECT_EQ(permsOf(tmp_.sub("f")), c.want) << std::oct << c.mode;
  }
  EXPECT_EQ(session().Chmod(tmp_.sub("missing"), ChmodOpts{0644, false, "all"}).error(), "No such file");
}

// top/{f1, d1/{f2, d2/{f3}}}, all 0700 (files 0600) before the change.
struct Tree {
  // The modes are set explicitly after creation, so the starting point does not depend on the
  // umask. Folders keep 0700, which lets their owner still reach what lies below.
  explicit Tree(const std::string& root) : top(root) {
    fs::create_directories(top + "/d1/d2");
    writeLocal(top + "/f1", "1");
    writeLocal(top + "/d1/f2", "2");
    writeLocal(top + "/d1/d2/f3", "3");
    for (const auto& d : dirs()) ::chmod(d.c_str(), 0700);
    for (const auto& f : files()) ::chmod(f.c_str(), 0600);
  }
  std::vector<std::string> dirs() const { return {top, top + "/d1", top + "/d1/d2"}; }
  std::vector<std::string> files() const { return {top + "/f1", top + "/d1/f2", top + "/d1/d2/f3"}; }
  std::string top;
};

TEST_F(SessionTest, ChmodFilterAndRecursion) {
  struct Case {
    bool recursive;
    const char* applyTo;
    uint32_t top, subDirs, files;  // expected permissions afterwards
  };
  // 0751 differs from both starting modes, so a changed entry can be told from an untouched one.
  // The "files" row with recursion expects the files to change while the folders stay, so the walk
  // must also enter folders that the filter skips. Without recursion, the same filter on a folder
  // changes nothing and is still a success.
  const Case cases[] = {
      {true, "all", 0751, 0751, 0751},   {true, "dirs", 0751, 0751, 0600}, {true, "files", 0700, 0700, 0751},
      {false, "all", 0751, 0700, 0600},  {false, "files", 0700, 0700, 0600},  // a folder skipped by the filter
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a new tree, since the one before it already has changed modes.
    Tree t(tmp_.sub("tree" + std::to_string(n++)));
    Status st = session().Chmod(t.top, ChmodOpts{0751, c.recursive, c.applyTo});
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_EQ(permsOf(t.top), c.top) << c.applyTo << c.recursive;
    for (const auto& d : t.dirs()) {
      // The top folder has its own expected value, checked above: without recursion it alone
      // changes.
      if (d != t.top) {
        EXPECT_EQ(permsOf(d), c.subDirs) << d << " " << c.applyTo;
      }
    }
    for (const auto& f : t.files()) EXPECT_EQ(permsOf(f), c.files) << f << " " << c.applyTo;
  }
}

TEST_F(SessionTest, WalkChmodDoesNotFollowLinks) {
  Tree t(tmp_.sub("loop"));
  fs::create_directory_symlink("..", t.top + "/d1/d2/up");   // a loop back to d1
  fs::create_directory_symlink(t.top, t.top + "/d1/self");  // and to the top
  // A walk that followed the links would enter the same folders again and again. Links do not
  // count as folders, so the "dirs" filter passes over them.
  Status st = session().Chmod(t.top, ChmodOpts{0750, true, "dirs"});
  ASSERT_TRUE(st.ok()) << st.error();
  for (const auto& d : t.dirs()) EXPECT_EQ(permsOf(d), 0750u) << d;
  for (const auto& f : t.files()) EXPECT_EQ(permsOf(f), 0600u) << f;
}

TEST_F(SessionTest, WalkChmodStopsAtTheFirstRefusal) {
  const std::string dir = tmp_.sub("flat");
  fs::create_directories(dir);
  for (int i = 0; i < 12; i++) {
    writeLocal(dir + "/f" + std::to_string(i), "x");
    ::chmod((dir + "/f" + std::to_string(i)).c_str(), 0600);
  }
  // A dangling link: the server's chmod follows it and fails.
  fs::create_symlink(dir + "/missing-target", dir + "/dangling");
  // The listing is taken before the change to learn which files come ahead of the link. This
  // relies on the server listing the unchanged folder in the same order again during the walk.
  Result<std::vector<FileEntry>> order = session().ListDir(dir);
  ASSERT_TRUE(order.ok()) << order.error();
  // 0644 has no search permission. Set on the folder itself, it would put the entries out of reach
  // for everyone but root, so the checks below need the folder to keep its mode.
  Status st = session().walkChmod(dir, ChmodOpts{0644, true, "all"});
  EXPECT_EQ(st.error(), "No such file");
  bool before = true;
  int changed = 0, untouched = 0;
  for (const auto& e : order.value()) {
    if (e.name == "dangling") {
      before = false;
      continue;
    }
    // If the link is third in the listing, two files have 0644 and the other ten still have 0600.
    EXPECT_EQ(permsOf(e.path), before ? 0644u : 0600u) << e.name;
    (before ? changed : untouched)++;
  }
  // Only the sum is fixed. Where the link falls in the listing decides the split, and either part
  // may be 0.
  EXPECT_EQ(changed + untouched, 12);
}

}  // namespace
}  // namespace kelvor::sftp

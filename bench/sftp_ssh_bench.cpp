// Our SFTP client over a real SSH connection (our engine, the loopback sshd of
// the test fixture) side by side with OpenSSH's sftp against the same server,
// in one run:
//   1. download and 2. upload of one file (1 GiB by default), our client vs
//      sftp with its defaults and with our cipher (aes256-gcm@openssh.com)
//      forced on it; connection setup counted in neither (sftp's times minus
//      an otherwise identical batch that only runs `pwd`);
//   small files: our upload and download of 64 KiB to 16 MiB, fresh names and
//      overwriting one file;
//   3. listing a folder of 10,000 files (sftp: `ls -1 DIR`);
//   4. keystroke echo of a terminal (`cat` under a pty) on the same
//      connection while a download and an upload run on the same SFTP session,
//      and both files' bytes; then the same with OpenSSH on one multiplexed
//      connection (ssh -M, `ssh -tt HOST cat`, two sftp through it);
//   5. peak resident memory growth of a 1 GiB download and upload, each in a
//      process of its own that does only that.
//
// Usage: sftp_ssh_bench [--mib N] [--files N] [--reps N] [--keys N] [--second-mib N] [--only LIST]
//   LIST: comma-separated of throughput,small,list,interactive,memory (default: all), or for
//   profiling one side and one direction: ours, ours-up, ours-down, sftp-up, sftp-down
// Internal: sftp_ssh_bench --child-memory download|upload HOST PORT USER PASSWORD REMOTE LOCAL
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_stats.h"
#include "fixture/sshd_fixture.h"
#include "sftp/session.h"
#include "ssh/client.h"
#include "ssh/connection.h"

// Measures the SFTP client and OpenSSH's tools in turn against one sshd that main starts. Main
// passes the login data and a shared work directory to the bench functions; these write pattern
// files, dial a connection, open a session on it, time the work, print the figures and remove the
// files. Client and server see the same file system, so a "remote" path can be opened, compared
// and deleted locally. Sessions are closed before the connection that carries them. OpenSSH runs
// as child processes timed from outside, and the memory part runs this binary again in a child
// mode. Errors that would spoil a result end the process.
extern char** environ;

using namespace kelvor;
using kelvor::testing::SshdFixture;
using Clock = std::chrono::steady_clock;

namespace {

// Our engine prefers this cipher on CPUs with AES instructions (src/ssh/client.cpp),
// and the fixture's sshd accepts it: "same cipher" forces it on OpenSSH's sftp.
constexpr const char* kSameCipher = "aes256-gcm@openssh.com";



// Callers rely on this not returning: after a failed check they go straight on to use the value of
// the result.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench failed: %s\n", what.c_str());
  std::exit(1);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
// One-minute load average, or -1 when the system gives none. It is printed beside the results so
// that figures from a busy machine can be recognised.
double loadAverage() {
  double l[1] = {0};
  return getloadavg(l, 1) == 1 ? l[0] : -1;
}
using kelvor::bench::median;
using kelvor::bench::medianRange;
using kelvor::bench::percentile;
using kelvor::bench::ratios;

// The app's adapter (src/app/files.cpp), in miniature: an SSH subsystem
// channel as a ByteChannel.
class SshByteChannel : public sftp::ByteChannel {
 public:
  // Keeps a share of the channel, so the channel lives at least as long as this adapter.
  explicit SshByteChannel(std::shared_ptr<ssh::Channel> ch) : ch_(std::move(ch)) {}
  Status write(std::string bytes) override { return ch_->write(std::move(bytes)); }
  void close() override { ch_->close(); }

 private:
  std::shared_ptr<ssh::Channel> ch_;
};

struct Target {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
};

// Password login. A failed dial ends the process, so callers use the connection without a check.
std::unique_ptr<ssh::Connection> dialTarget(const Target& t) {
  ssh::DialConfig cfg;
  cfg.host = t.host;
  cfg.port = t.port;
  cfg.username = t.user;
  cfg.authType = "password";
  cfg.password = t.password;
  // The fixture's host keys are fresh for every run: accepted as they come.
  auto conn = ssh::dial(cfg, [](const std::string&, int, const ssh::HostKey&) -> Status { return {}; });
  if (!conn) fail("dial: " + conn.error());
  return std::move(conn).value();
}

// Hands the session a factory that opens the "sftp" subsystem and joins the two directions:
// channel data goes to the client's onData, and the client's writes go through SshByteChannel. The
// factory refers to conn, so conn has to be alive while the session is being opened.
std::unique_ptr<sftp::SFTPSession> openSftp(ssh::Connection& conn) {
  auto session = sftp::NewSFTPSession(
      [&](std::shared_ptr<sftp::Client> client) -> Result<std::shared_ptr<sftp::ByteChannel>> {
        // The channel's callbacks hold the client weakly, so they do not keep it alive. Data or a
        // close that arrives after the client is gone finds the lock empty and is dropped.
        std::weak_ptr<sftp::Client> weak = client;
        ssh::ChannelCallbacks cb;
        cb.onData = [weak](std::string_view bytes, bool isStderr) {
          // Standard error is not part of the SFTP packet stream; mixing it in would break the
          // packet framing.
          if (isStderr) return;
          if (auto c = weak.lock()) c->onData(bytes);
        };
        cb.onClose = [weak](int) {
          if (auto c = weak.lock()) c->onClosed("channel closed");
        };
        auto ch = conn.openSubsystem("sftp", std::move(cb));
        // The error travels back through NewSFTPSession's factory result, not through fail, since
        // the factory has to answer with a Result.
        if (!ch) return std::move(ch).takeError();
        return std::shared_ptr<sftp::ByteChannel>(std::make_shared<SshByteChannel>(ch.value()));
      });
  if (!session) fail(session.error());
  return std::move(session).value();
}

// A progress callback that checks the rule: one call per chunk, in order,
// cumulative, with the total.
struct ProgressCheck {
  // State carried from call to call: the last cumulative count, the number of calls, and a verdict
  // that stays false once a call has broken the rule.
  int64_t last = 0;
  int64_t calls = 0;
  bool ok = true;
  sftp::OnProgress fn() {
    // The callback keeps a pointer to this object, so the ProgressCheck must stay in place until
    // the transfer has ended.
    return [this](int64_t done, int64_t total) {
      calls++;
      // Rejects a count that stands still or goes back, a step larger than one chunk, and a count
      // beyond the total. A transfer that stops reporting early passes here, so benchThroughput
      // also compares calls and last with the expected end values.
      if (done <= last || done - last > static_cast<int64_t>(sftp::kChunkSize) || done > total) ok = false;
      last = done;
    };
  }
};

// Writes mib blocks of 1 MiB whose content depends only on the seed and the block's index, so the
// same arguments give the same file. With mib 0 the file is created empty.
void writePattern(const std::string& path, uint64_t mib, uint32_t seed) {
  std::string block(1 << 20, '\0');
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("create " + path);
  for (uint64_t i = 0; i < mib; i++) {
    // The multiplier is odd, so block indexes below 2^32 give distinct starting states and the
    // blocks differ. Block 0 starts from the seed itself; a seed of 0 would fill it with zeros,
    // because xorshift never leaves zero. The callers pass nonzero seeds.
    uint32_t x = seed ^ static_cast<uint32_t>(i * 0x9E3779B9u);
    for (std::size_t j = 0; j < block.size(); j += 4) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;  // xorshift: incompressible, cheap
      std::memcpy(&block[j], &x, 4);
    }
    std::fwrite(block.data(), 1, block.size(), f);
  }
  std::fclose(f);
  ::chmod(path.c_str(), 0644);
}

// True when both files hold the same bytes.
bool sameBytes(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  // A failed file_size answers the same maximum value whichever file it was, so two missing files
  // would compare as equal without the check of both error codes.
  if (std::filesystem::file_size(a, ea) != std::filesystem::file_size(b, eb) || ea || eb) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  // The read that hits the end sets the stream's state and thereby ends the loop, but only after
  // its bytes were compared. A 3 MiB file takes three full rounds and a fourth in which both
  // counts are 0.
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0) return false;
  }
  return true;
}

// Starts argv with standard input, output and error on /dev/null; the pid, or -1.
pid_t spawnQuiet(const std::vector<std::string>& argv) {
  // The pointers refer to argv's own strings, which outlive the call. posix_spawn wants non-const
  // pointers, hence the cast, and finds the end of the list by the null pointer.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  // posix_spawn does not search PATH, so argv[0] has to be a full path such as /usr/bin/sftp. It
  // returns an error number instead of setting errno. The caller gets the pid and has to reap it.
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// Blocks until the child ends and reaps it. A child killed by a signal has no exit code and gives
// -1.
int waitExit(pid_t pid) {
  int status = 0;
  // A signal handled by this process can interrupt the wait; it is then started again, since the
  // child would otherwise stay unreaped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs argv quietly; answers the exit code.
int runQuiet(const std::vector<std::string>& argv) {
  pid_t pid = spawnQuiet(argv);
  return pid < 0 ? -1 : waitExit(pid);
}

// OpenSSH's sftp in batch mode against the fixture, key authentication.
class OpenSshSftp {
 public:
  OpenSshSftp(const SshdFixture& srv, const std::string& work) : srv_(srv), work_(work) {}

  // Seconds of one batch run, whole process (handshake included).
  double run(const std::string& batch, const char* cipher, int* rc = nullptr) {
    // One fixed name, overwritten by each run, so two runs in the same work directory must not
    // overlap.
    const std::string file = work_ + "/batch.txt";
    {
      // The stream is a temporary: it is flushed and closed at the end of this statement, before
      // sftp opens the file.
      std::ofstream(file) << batch;
    }
    // The options keep the run independent of the user's setup: no personal configuration, no
    // stored host keys, and no prompt that would wait forever on /dev/null.
    std::vector<std::string> argv = {"/usr/bin/sftp", "-q", "-i", srv_.ed25519Key(), "-P", std::to_string(srv_.port()),
                                     "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                                     "-o", "BatchMode=yes", "-F", "/dev/null"};
    // A null cipher leaves the choice to sftp's defaults.
    if (cipher) {
      argv.push_back("-c");
      argv.push_back(cipher);
    }
    argv.insert(argv.end(), {"-b", file, srv_.user() + "@" + srv_.host()});
    // The clock covers spawning the process and waiting for its end, not the writing of the batch
    // file.
    auto t0 = Clock::now();
    int r = runQuiet(argv);
    double s = seconds(Clock::now() - t0);
    // A caller that passes rc judges the exit code itself. Without rc a failed batch ends the
    // bench, because its time would be that of an error and not of a transfer.
    if (rc) *rc = r;
    else if (r != 0) fail("sftp batch failed: " + batch);
    return s;
  }

  // Connection setup and teardown of a batch that does nothing: the median of
  // three, subtracted from every timed batch so that only the work counts.
  double setup(const char* cipher) {
    std::vector<double> t;
    // `pwd` needs the full connection and SFTP start but moves no file, so its time stands for
    // what the real batches spend outside the transfer.
    for (int i = 0; i < 3; i++) t.push_back(run("pwd\n", cipher));
    return median(t);
  }

 private:
  // Only a reference: the fixture has to outlive this object.
  const SshdFixture& srv_;
  std::string work_;
};

// A null cipher means sftp's defaults. The text for it is fixed here and not read from a
// connection.
std::string cipherLabel(const char* c) { return c ? c : "default (chacha20-poly1305@openssh.com)"; }

// ---- 1 and 2: throughput ----

struct Shape {
  uint32_t readSize;
  std::size_t readWindow;
  uint32_t writeSize;
  std::size_t writeWindow;
};
Shape shapeOf(const sftp::SFTPSession& s) {
  return {s.readRequestSize(), s.readWindow(), s.writeRequestSize(), s.writeWindow()};
}

void benchThroughput(SshdFixture& srv, const Target& tgt, const std::string& dir, uint64_t mib, int reps) {
  const uint64_t bytes = mib << 20;
  // Sizes are given in MiB but rates in units of 10^6 bytes: 1024 MiB count as 1073.74 MB.
  const double mb = static_cast<double>(bytes) / 1e6;
  // This one file is the local source of the uploads and the remote source of the downloads.
  const std::string src = dir + "/src.bin";
  writePattern(src, mib, 1);
  auto conn = dialTarget(tgt);
  auto s = openSftp(*conn);
  OpenSshSftp ossh(srv, dir);
  const char* ciphers[2] = {nullptr, kSameCipher};
  // Measured once for each cipher before the rounds start. The index matches ciphers, sUp and
  // sDown, so each batch is reduced by the setup time of its own cipher.
  double setup[2] = {ossh.setup(nullptr), ossh.setup(kSameCipher)};
  std::vector<double> ourUp, ourDown, sUp[2], sDown[2];
  bool intact = true;
  const double load0 = loadAverage();
  // One round of our client on the session that is already open. Only the Upload and Download
  // calls lie between clock readings; the checks and deletions come after them.
  auto ours = [&] {
    ProgressCheck pu, pd;
    auto t0 = Clock::now();
    if (Status st = s->Upload(src, dir + "/up.bin", pu.fn()); !st) fail("upload: " + st.error());
    ourUp.push_back(seconds(Clock::now() - t0));
    t0 = Clock::now();
    if (Status st = s->Download(src, dir + "/down.bin", pd.fn()); !st) fail("download: " + st.error());
    ourDown.push_back(seconds(Clock::now() - t0));
    // Rounded up, since a last partial chunk also gets its call: kChunkSize + 1 bytes make 2
    // chunks.
    const int64_t chunks = static_cast<int64_t>((bytes + sftp::kChunkSize - 1) / sftp::kChunkSize);
    if (!pu.ok || !pd.ok || pu.calls != chunks || pd.calls != chunks || pu.last != static_cast<int64_t>(bytes) ||
        pd.last != static_cast<int64_t>(bytes)) {
      fail("progress rule broken");
    }
    // Once false it stays false, so a single damaged round shows in the final line. The comparison
    // reads all the files again and is therefore kept out of the timed spans.
    intact = intact && sameBytes(src, dir + "/up.bin") && sameBytes(src, dir + "/down.bin");
    // Removed so that the next round creates its files anew and does not truncate existing ones.
    std::filesystem::remove(dir + "/up.bin");
    std::filesystem::remove(dir + "/down.bin");
  };
  // One round of sftp, with its defaults first and then with the forced cipher.
  auto theirs = [&] {
    for (int c = 0; c < 2; c++) {
      sUp[c].push_back(ossh.run("put " + src + " " + dir + "/oup.bin\n", ciphers[c]) - setup[c]);
      sDown[c].push_back(ossh.run("get " + src + " " + dir + "/odown.bin\n", ciphers[c]) - setup[c]);
    }
    std::filesystem::remove(dir + "/oup.bin");
    std::filesystem::remove(dir + "/odown.bin");
  };
  // Our rounds and sftp's take turns, so a slow drift of the machine's speed touches both sides.
  // Sample i of one side belongs to sample i of the other, which the run-by-run ratios rely on.
  kelvor::bench::alternate(reps, {[&](int) { ours(); }, [&](int) { theirs(); }});
  // Read while the session is still open.
  const Shape shape = shapeOf(*s);
  s->Close();
  conn->close();
  std::filesystem::remove(src);
  auto rate = [&](const std::vector<double>& v) {
    // Each time becomes a rate before the median is taken: 1073.74 MB in 2.0 s is 536.9 MB/s.
    return medianRange(kelvor::bench::mapped(v, [mb](double t) { return mb / t; }));
  };
  std::printf("\n1-2. %llu MiB transfer, MB/s as median (min–max) of %d alternated runs (load %.2f before, %.2f after);"
              " connection setup in neither:\n",
              static_cast<unsigned long long>(mib), reps, load0, loadAverage());
  std::printf("     sftp times minus its no-op batch (default %.3f s, %s %.3f s)\n", setup[0], kSameCipher, setup[1]);
  std::printf("  kelvor (%s; requests: download %zu x %u KiB, upload %zu x %u KiB in flight): download %s MB/s,"
              " upload %s MB/s, bytes intact every run: %s\n",
              ssh::preferredCipher(), shape.readWindow, shape.readSize / 1024, shape.writeWindow, shape.writeSize / 1024,
              rate(ourDown).c_str(), rate(ourUp).c_str(), intact ? "yes" : "NO");
  for (int c = 0; c < 2; c++) {
    std::printf("  OpenSSH sftp, %s: download %s MB/s, upload %s MB/s\n", cipherLabel(ciphers[c]).c_str(),
                rate(sDown[c]).c_str(), rate(sUp[c]).c_str());
  }
  // Times: theirs ÷ ours is ours ÷ theirs in MB/s.
  for (int c = 0; c < 2; c++) {
    // Above 1 our client is the faster one: 3.0 s for sftp against 2.0 s for ours prints 1.50.
    std::printf("  ratio kelvor/sftp throughput, run by run (%s): download %s, upload %s\n",
                c ? "same cipher" : "defaults", medianRange(ratios(sDown[c], ourDown), "%.2f").c_str(),
                medianRange(ratios(sUp[c], ourUp), "%.2f").c_str());
  }
}

// ---- ours alone, for profiling ----

// CPU seconds (user + system) of this process, and of its waited-for children.
double cpuSelf() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Whole seconds and microseconds are summed apart and joined at the end: 1 s + 2 s and 300000 +
  // 400000 µs give 3.7.
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
// The kernel adds a child's time only once it has been waited for, so a reading after run()
// includes that sftp process, and one taken while it runs would not.
double cpuChildren() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Despite its name this measures either side: theirs selects sftp with the forced cipher,
// otherwise our client runs. Each direction chosen by up and down is moved once.
void benchOurs(SshdFixture& srv, const Target& tgt, const std::string& dir, uint64_t mib, bool up, bool down,
               bool theirs) {
  const std::string src = dir + "/src.bin";
  writePattern(src, mib, 1);
  const double mb = static_cast<double>(mib << 20) / 1e6;
  const double gib = static_cast<double>(mib) / 1024.0;
  auto report = [&](const char* who, const char* what, double secs, double client) {
    // CPU time is scaled to one GiB so that runs of different sizes compare: 1.2 s for 512 MiB
    // prints 2.40.
    std::printf("%s, %llu MiB: %s %.1f MB/s; client CPU %.2f s per GiB\n", who,
                static_cast<unsigned long long>(mib), what, mb / secs, client / gib);
  };
  // Pass 0 is the upload and pass 1 the download.
  for (int dirn = 0; dirn < 2; dirn++) {
    const bool isUp = dirn == 0;
    if ((isUp && !up) || (!isUp && !down)) continue;
    double secs = 0, client = 0;
    if (theirs) {
      OpenSshSftp ossh(srv, dir);
      const double setup = ossh.setup(kSameCipher);
      // Taken after the setup batches, so their CPU time is left out. The CPU time of the measured
      // batch still contains its own connection setup, while secs has it subtracted.
      const double c0 = cpuChildren();
      secs = ossh.run(isUp ? "put " + src + " " + dir + "/up.bin\n" : "get " + src + " " + dir + "/down.bin\n",
                      kSameCipher) -
             setup;
      client = cpuChildren() - c0;
    } else {
      auto conn = dialTarget(tgt);
      auto s = openSftp(*conn);
      // Read after dialing and opening the session. RUSAGE_SELF covers all threads of the process,
      // so work the client does on other threads is counted too.
      const double c0 = cpuSelf();
      auto t0 = Clock::now();
      Status st = isUp ? s->Upload(src, dir + "/up.bin", nullptr) : s->Download(src, dir + "/down.bin", nullptr);
      secs = seconds(Clock::now() - t0);
      client = cpuSelf() - c0;
      if (!st) fail(st.error());
      s->Close();
      conn->close();
    }
    report(theirs ? "sftp" : "kelvor", isUp ? "upload" : "download", secs, client);
    std::filesystem::remove(dir + (isUp ? "/up.bin" : "/down.bin"));
  }
  std::filesystem::remove(src);
}

// ---- small uploads (the slow start) ----

void benchSmall(const Target& tgt, const std::string& dir) {
  // One session serves all sizes, so connection setup is in none of the times.
  auto conn = dialTarget(tgt);
  auto s = openSftp(*conn);
  const int n = 15;
  std::printf("\nsmall files, kelvor, one session, open and close included (MB/s of the median time, and the time as"
              " median (min–max) of %d; fresh names, and again overwriting one file):\n",
              n);
  for (uint64_t kib : {64, 256, 1024, 4096, 16384}) {
    const std::string src = dir + "/small.bin";
    writePattern(src, 1, static_cast<uint32_t>(kib));
    // writePattern only makes whole MiB, so the file is cut or extended afterwards. 64 KiB keeps
    // the start of the pattern; 16384 KiB has the pattern in its first MiB and zeros after it.
    std::filesystem::resize_file(src, kib * 1024);
    std::vector<double> up, down, over;
    for (int i = 0; i < n; i++) {
      // Overwriting the file the previous round wrote: the server's open
      // truncates it and ext4 then writes it out at close (auto_da_alloc).
      auto t0 = Clock::now();
      if (Status st = s->Upload(src, dir + "/small.over", nullptr); !st) fail(st.error());
      // Round 0 creates the file and overwrites nothing, so it is not recorded: over holds 14
      // samples, up and down 15 each.
      if (i > 0) over.push_back(seconds(Clock::now() - t0));
    }
    std::filesystem::remove(dir + "/small.over");
    for (int i = 0; i < n; i++) {
      // Fresh names: rewriting a file just written makes ext4 flush it at
      // truncation, which would time the disk rather than the transfer.
      const std::string upName = dir + "/small.up." + std::to_string(i);
      const std::string downName = dir + "/small.down." + std::to_string(i);
      auto t0 = Clock::now();
      if (Status st = s->Upload(src, upName, nullptr); !st) fail(st.error());
      up.push_back(seconds(Clock::now() - t0));
      t0 = Clock::now();
      if (Status st = s->Download(src, downName, nullptr); !st) fail(st.error());
      down.push_back(seconds(Clock::now() - t0));
      std::filesystem::remove(upName);
      std::filesystem::remove(downName);
    }
    const double mb = static_cast<double>(kib * 1024) / 1e6;
    auto ms = [](const std::vector<double>& v) {
      return medianRange(kelvor::bench::mapped(v, [](double t) { return t * 1e3; }), "%.2f");
    };
    // The rate comes from the median time: 64 KiB are 0.0655 MB, so a median of 1 ms prints 65.5
    // MB/s.
    std::printf("  %6llu KiB: upload %6.1f MB/s (%s ms), download %6.1f MB/s (%s ms);"
                " upload over the same file %6.1f MB/s (%s ms)\n",
                static_cast<unsigned long long>(kib), mb / median(up), ms(up).c_str(), mb / median(down),
                ms(down).c_str(), mb / median(over), ms(over).c_str());
  }
  s->Close();
  conn->close();
}

// ---- 3: listing ----

void benchList(SshdFixture& srv, const Target& tgt, const std::string& dir, int files) {
  const std::string big = dir + "/many";
  std::filesystem::create_directories(big);
  for (int i = 0; i < files; i++) {
    char name[64];
    // The number is padded to five digits, and the prefix `file-` is what the grep further down
    // counts.
    std::snprintf(name, sizeof name, "/file-%05d.txt", i);
    // The files stay empty; the listing only needs their names and attributes.
    int fd = ::open((big + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) fail("create listing file");
    ::close(fd);
  }
  auto conn = dialTarget(tgt);
  auto s = openSftp(*conn);
  std::vector<double> ours, ourCpu;
  std::size_t count = 0;
  for (int i = 0; i < 7; i++) {
    const double c0 = cpuSelf();
    auto t0 = Clock::now();
    auto list = s->ListDir(big);
    // The clock and the CPU reading are taken before the result is checked, so error handling adds
    // nothing to the sample.
    ours.push_back(seconds(Clock::now() - t0));
    ourCpu.push_back(cpuSelf() - c0);
    if (!list) fail("listdir: " + list.error());
    count = list.value().size();
  }
  s->Close();
  conn->close();

  OpenSshSftp ossh(srv, dir);
  // `ls -1 DIR` makes sftp fetch the whole listing (READDIR until EOF, with
  // attributes) and print one name a line; five of them in one batch, minus a
  // batch with only `pwd`: the per-listing time without connection setup.
  const int per = 5;
  std::string batch;
  for (int i = 0; i < per; i++) batch += "ls -1 " + big + "\n";
  std::vector<double> theirs;
  for (int i = 0; i < 3; i++) {
    // A fresh no-op run directly before each batch, so that both meet about the same load on the
    // machine.
    double noop = ossh.run("pwd\n", kSameCipher);
    double t = ossh.run(batch, kSameCipher);
    // Example: a batch of 0.80 s and a no-op of 0.30 s leave 0.50 s for five listings, 0.10 s
    // each.
    theirs.push_back((t - noop) / per);
  }
  // How many names sftp printed: proof that it fetched the listing.
  std::string out = dir + "/ls.out";
  // Runs through the shell because runQuiet discards output. `-b -` makes sftp read its batch from
  // the pipe, and grep leaves a single number in the file. This run is not timed.
  std::string cmd = "printf 'ls -1 " + big + "\\n' | /usr/bin/sftp -q -i " + srv.ed25519Key() + " -P " +
                    std::to_string(srv.port()) +
                    " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -F /dev/null -b - " +
                    srv.user() + "@" + srv.host() + " 2>/dev/null | grep -c 'file-' > " + out;
  (void)std::system(cmd.c_str());
  std::string printed;
  std::ifstream(out) >> printed;
  std::filesystem::remove_all(big);
  std::printf("\n3. listing a folder of %d files (median; connection setup in neither):\n", files);
  auto ms = [](const std::vector<double>& v) { return medianRange(kelvor::bench::mapped(v, [](double t) { return t * 1e3; })); };
  std::printf("  kelvor ListDir: %s ms (%zu entries, median (min–max) of 7 on an open session; %zu READDIRs in"
              " flight; client CPU %.1f ms)\n",
              ms(ours).c_str(), count, sftp::kReaddirWindow, median(ourCpu) * 1e3);
  std::printf("  OpenSSH sftp `ls -1 DIR`: %s ms (batch of %d minus a `pwd` batch, median (min–max) of 3; it printed"
              " %s names)\n",
              ms(theirs).c_str(), per, printed.c_str());
  std::printf("  ratio kelvor time / sftp time: %.2f (target <= 1.5)\n", median(ours) / median(theirs));
}

// ---- 4: keystrokes during transfers ----

void benchInteractive(SshdFixture& srv, const Target& tgt, const std::string& dir, uint64_t mib, uint64_t secondMib,
                      int keys) {
  (void)srv;
  const std::string src = dir + "/big.bin", second = dir + "/second.bin";
  // Different seeds give the two files different content, so mixed-up data of the two transfers
  // would fail the byte comparison.
  writePattern(src, mib, 7);
  if (secondMib > 0) writePattern(second, secondMib, 9);
  auto conn = dialTarget(tgt);
  auto s = openSftp(*conn);

  // Filled by the channel's callback and read by the typing loop, with mu guarding both got and
  // at. The callback holds a reference to it, so it has to outlive the terminal channel.
  struct Echo {
    std::mutex mu;
    std::condition_variable cv;
    std::string got;
    Clock::time_point at;
  } echo;
  ssh::ChannelCallbacks cb;
  cb.onData = [&echo](std::string_view bytes, bool) {
    // Taken before the lock, so that waiting for the mutex does not count as latency.
    auto now = Clock::now();
    std::lock_guard<std::mutex> lk(echo.mu);
    echo.got.append(bytes);
    echo.at = now;
    echo.cv.notify_all();
  };
  auto term = conn->openTerminal(80, 24, "xterm", "cat", std::move(cb));
  if (!term) fail("terminal: " + term.error());
  // Gives the remote `cat` time to start before the first keystroke is timed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // One keystroke: write a letter, wait for its echo; the latency in ms, or
  // a negative value when no echo came within two seconds.
  int typed = 0;
  auto keystroke = [&]() -> double {
    // Neighbouring keystrokes use different letters, so a late echo of the previous one is not
    // taken for this one.
    const char c = static_cast<char>('a' + typed % 26);
    if (++typed % 60 == 0) {  // canonical mode: a newline now and then keeps the line short
      (void)term.value()->write("\n");
      // After the newline `cat` prints the whole line again, which holds letters still to be
      // typed. The pause lets that output arrive before the search position is taken below.
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    std::size_t before;
    {
      std::lock_guard<std::mutex> lk(echo.mu);
      // The search for the echo starts here, so the same letter from an earlier keystroke does not
      // match.
      before = echo.got.size();
    }
    auto t0 = Clock::now();
    if (Status st = term.value()->write(std::string(1, c)); !st) fail("keystroke: " + st.error());
    std::unique_lock<std::mutex> lk(echo.mu);
    // The condition is tested under the lock before any waiting, so an echo that came back before
    // this point is not missed.
    if (!echo.cv.wait_for(lk, std::chrono::seconds(2), [&] { return echo.got.find(c, before) != std::string::npos; }))
      return -1;
    // Uses the arrival time noted by the callback, not the moment this thread woke up. The lock is
    // still held, as reading at requires.
    return seconds(echo.at - t0) * 1e3;
  };
  // A typist's pace: about 60 keystrokes per second.
  const auto pause = std::chrono::milliseconds(15);
  std::vector<double> idle;
  for (int i = 0; i < 50; i++) {
    double ms = keystroke();
    if (ms >= 0) idle.push_back(ms);
    std::this_thread::sleep_for(pause);
  }

  // Without a second file upRunning is false from the start, and the keystrokes count as download
  // alone.
  std::atomic<bool> downRunning{true}, upRunning{secondMib > 0};
  double downSecs = 0, upSecs = 0;
  Status downSt, upSt;
  std::thread down([&] {
    auto t0 = Clock::now();
    downSt = s->Download(src, dir + "/big.down", nullptr);
    downSecs = seconds(Clock::now() - t0);
    // Cleared last. The typing loop reads only the atomic flags; the times and statuses are plain
    // variables and are read after the join.
    downRunning = false;
  });
  std::thread up([&] {
    if (secondMib == 0) return;
    auto t0 = Clock::now();
    upSt = s->Upload(second, dir + "/second.up", nullptr);
    upSecs = seconds(Clock::now() - t0);
    upRunning = false;
  });
  // Lets both transfers get under way before the first keystroke is measured.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<double> lat, both, downOnly;
  int lost = 0;
  while (downRunning) {
    // Sampled before the keystroke, so one during which the upload ends still counts as typed
    // beside it.
    const bool withUp = upRunning.load();
    double ms = keystroke();
    if (ms < 0) {
      lost++;
    } else if (downRunning) {
      // Checked again after the echo: a keystroke that outlasted the download ran partly on an
      // idle connection and is left out.
      lat.push_back(ms);
      (withUp ? both : downOnly).push_back(ms);
    }
    std::this_thread::sleep_for(pause);
  }
  down.join();
  up.join();
  term.value()->close();
  // Both threads are joined by now. upSt is still a default Status when there was no upload and
  // then counts as success, as it does for an empty Status elsewhere here.
  if (!downSt || !upSt) fail("transfer: " + (downSt ? upSt.error() : downSt.error()));
  const bool downOk = sameBytes(src, dir + "/big.down");
  const bool upOk = secondMib == 0 || sameBytes(second, dir + "/second.up");
  s->Close();
  conn->close();
  // second and its copy do not exist when secondMib is 0; remove treats a missing file as nothing
  // to do.
  for (auto p : {src, second, dir + "/big.down", dir + "/second.up"}) std::filesystem::remove(p);
  std::printf("\n4. terminal (`cat` under a pty) on the same connection during a %llu MiB download and a %llu MiB upload"
              " on the same SFTP session:\n",
              static_cast<unsigned long long>(mib), static_cast<unsigned long long>(secondMib));
  auto line = [](const char* what, const std::vector<double>& v) {
    std::printf("  keystroke to echo, %-32s %4zu keystrokes: median %6.2f ms, p99 %7.2f ms, max %7.2f ms\n", what,
                v.size(), median(v), percentile(v, 99), percentile(v, 100));
  };
  line("before the transfers:", idle);
  line("during the download (all):", lat);
  line("  while the upload also ran:", both);
  line("  download alone:", downOnly);
  // keys sets neither the pace nor the end of the typing, which lasts as long as the download. It
  // only decides whether the note about too few samples is printed.
  std::printf("  %d keystrokes without echo within 2 s; target p99 < 50 ms during the download%s\n", lost,
              static_cast<int>(lat.size()) < keys ? "  [FEWER KEYSTROKES THAN ASKED: the download ended first]" : "");
  std::printf("  download %.1f MB/s (%.2f s), bytes intact: %s; upload %.1f MB/s (%.2f s), bytes intact: %s\n",
              static_cast<double>(mib << 20) / 1e6 / downSecs, downSecs, downOk ? "yes" : "NO",
              secondMib ? static_cast<double>(secondMib << 20) / 1e6 / upSecs : 0.0, upSecs, upOk ? "yes" : "NO");
}

// The same measurement with OpenSSH on one multiplexed connection: a master
// (`ssh -M`, our cipher forced), `ssh -tt HOST cat` through it in a local pty
// for the keystrokes, and sftp through it for the download and the upload.
void opensshInteractive(SshdFixture& srv, const std::string& dir, uint64_t mib, uint64_t secondMib) {
  const std::string src = dir + "/obig.bin", second = dir + "/osecond.bin", ctl = dir + "/ctl";
  writePattern(src, mib, 7);
  if (secondMib > 0) writePattern(second, secondMib, 9);
  // The options of the master alone. The terminal and the sftp processes find it through the
  // control socket and take its connection, cipher included.
  const std::vector<std::string> common = {"-i", srv.ed25519Key(), "-p", std::to_string(srv.port()),
                                           "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                                           "-o", "BatchMode=yes", "-F", "/dev/null", "-c", kSameCipher,
                                           "-o", "ControlPath=" + ctl};
  const std::string host = srv.user() + "@" + srv.host();
  // -M makes this process the master that others connect through, and -N keeps it from running a
  // remote command.
  std::vector<std::string> master = {"/usr/bin/ssh", "-M", "-N"};
  master.insert(master.end(), common.begin(), common.end());
  master.push_back(host);
  pid_t masterPid = spawnQuiet(master);
  // Waits for the control socket, up to 100 times 50 ms, so about five seconds. Clients started
  // earlier would find no master to join.
  for (int i = 0; i < 100 && !std::filesystem::exists(ctl); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!std::filesystem::exists(ctl)) fail("ssh master did not start");

  int ptyFd = -1;
  // The child gets the slave side of a new pty as its terminal; the parent types and reads through
  // the master side, ptyFd.
  pid_t termPid = forkpty(&ptyFd, nullptr, nullptr, nullptr);
  if (termPid == 0) {
    // -tt forces a pty on the remote side, so the echo comes from the remote terminal as it does
    // in our own measurement.
    std::vector<std::string> t = {"/usr/bin/ssh", "-tt", "-S", ctl, "-F", "/dev/null", host, "cat"};
    std::vector<char*> args;
    for (auto& a : t) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (termPid < 0) fail("forkpty");
  std::string got;
  // Reads from the pty until c shows up or the time is over. A hit discards all text gathered so
  // far, so each call looks only at fresh output.
  auto readEcho = [&](char c, int timeoutMs) -> bool {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (got.find(c) != std::string::npos) {
        got.clear();
        return true;
      }
      // Recomputed in each pass, so output without the wanted letter does not extend the limit.
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0) return false;
      pollfd pfd{ptyFd, POLLIN, 0};
      // A timeout or an interrupted poll goes round again, and the deadline check above decides
      // whether to stop.
      if (::poll(&pfd, 1, left) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(ptyFd, buf, sizeof buf);
      // End of file or an error means the terminal client is gone, and the keystroke counts as
      // lost.
      if (n <= 0) return false;
      got.append(buf, static_cast<std::size_t>(n));
    }
  };
  // Let the remote cat start, and drop whatever it printed first.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  (void)readEcho('\0', 100);
  // The NUL asked for above is not expected in the output, so that call mainly reads for its 100
  // ms; what it gathered is dropped here.
  got.clear();
  int typed = 0;
  auto keystroke = [&]() -> double {
    const char c = static_cast<char>('a' + typed % 26);
    // The local terminal is in raw mode under ssh, so Enter is sent as a carriage return, which
    // the remote pty turns into a newline.
    if (++typed % 60 == 0) {
      (void)!::write(ptyFd, "\r", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      (void)readEcho('\n', 200);
    }
    // Drops leftovers such as the line `cat` has just repeated, which could already contain the
    // next letter.
    got.clear();
    auto t0 = Clock::now();
    if (::write(ptyFd, &c, 1) != 1) fail("keystroke to ssh");
    if (!readEcho(c, 2000)) return -1;
    return seconds(Clock::now() - t0) * 1e3;
  };
  const auto pause = std::chrono::milliseconds(15);
  std::vector<double> idle, lat, both, downOnly;
  for (int i = 0; i < 50; i++) {
    double ms = keystroke();
    if (ms >= 0) idle.push_back(ms);
    std::this_thread::sleep_for(pause);
  }
  // Starts one sftp through the master and returns at once with its pid. Each call needs a batch
  // file of its own, since two of these processes run side by side.
  auto sftpVia = [&](const std::string& batchFile, const std::string& batch) {
    std::ofstream(batchFile) << batch;
    std::vector<std::string> a = {"/usr/bin/sftp", "-q", "-F", "/dev/null", "-o", "ControlPath=" + ctl,
                                  "-b", batchFile, host};
    return spawnQuiet(a);
  };
  auto t0 = Clock::now();
  pid_t downPid = sftpVia(dir + "/odown.batch", "get " + src + " " + dir + "/obig.down\n");
  // -1 stands for no upload. upDone then starts out true, which keeps reap from calling waitpid
  // with -1; that would collect any child, the master or the terminal included.
  pid_t upPid = secondMib ? sftpVia(dir + "/oup.batch", "put " + second + " " + dir + "/osecond.up\n") : -1;
  double downSecs = 0, upSecs = 0;
  int lost = 0;
  bool downDone = false, upDone = upPid < 0;
  // Looks without blocking whether a transfer has ended and notes its time, counted from the
  // common start t0. It runs between keystrokes, so an end is noticed up to one keystroke and
  // pause late.
  auto reap = [&] {
    int st;
    if (!downDone && waitpid(downPid, &st, WNOHANG) == downPid) downDone = true, downSecs = seconds(Clock::now() - t0);
    if (!upDone && waitpid(upPid, &st, WNOHANG) == upPid) upDone = true, upSecs = seconds(Clock::now() - t0);
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (reap(); !downDone; reap()) {
    const bool withUp = !upDone;
    double ms = keystroke();
    // Looks again after the echo, so a keystroke during which the download ended is not recorded.
    reap();
    if (ms < 0) lost++;
    else if (!downDone) {
      lat.push_back(ms);
      (withUp ? both : downOnly).push_back(ms);
    }
    std::this_thread::sleep_for(pause);
  }
  // The upload may outlast the download. Its file is compared below, so it has to be finished
  // first.
  while (!upDone) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    reap();
  }
  const bool downOk = sameBytes(src, dir + "/obig.down");
  const bool upOk = secondMib == 0 || sameBytes(second, dir + "/osecond.up");
  ::kill(termPid, SIGTERM);
  // The terminal client goes first because its session runs through the master, which is stopped
  // after it.
  waitExit(termPid);
  ::close(ptyFd);
  ::kill(masterPid, SIGTERM);
  waitExit(masterPid);
  for (auto p : {src, second, dir + "/obig.down", dir + "/osecond.up"}) std::filesystem::remove(p);
  std::printf("  OpenSSH for comparison (ssh -M master, %s; `ssh -tt HOST cat` and two sftp through it):\n", kSameCipher);
  auto line = [](const char* what, const std::vector<double>& v) {
    std::printf("  keystroke to echo, %-32s %4zu keystrokes: median %6.2f ms, p99 %7.2f ms, max %7.2f ms\n", what,
                v.size(), median(v), percentile(v, 99), percentile(v, 100));
  };
  line("before the transfers:", idle);
  line("during the download (all):", lat);
  line("  while the upload also ran:", both);
  line("  download alone:", downOnly);
  std::printf("  %d keystrokes without echo within 2 s; download %.1f MB/s, bytes intact: %s; upload %.1f MB/s,"
              " bytes intact: %s (process times, setup included)\n",
              lost, static_cast<double>(mib << 20) / 1e6 / downSecs, downOk ? "yes" : "NO",
              secondMib ? static_cast<double>(secondMib << 20) / 1e6 / upSecs : 0.0, upOk ? "yes" : "NO");
}

// ---- 5: memory ----

// VmHWM and VmRSS of this process, KiB.
std::pair<long, long> memoryKiB() {
  // Linux keeps both figures here: VmHWM is the highest resident size so far and never falls by
  // itself, VmRSS the current one. A line that is not found leaves -1.
  std::ifstream f("/proc/self/status");
  std::string line;
  long hwm = -1, rss = -1;
  while (std::getline(f, line)) {
    // rfind with position 0 tests for a prefix. strtol then starts behind the six-character label,
    // skips the blanks and stops at the unit: `VmHWM:   5120 kB` gives 5120.
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::strtol(line.c_str() + 6, nullptr, 10);
    if (line.rfind("VmRSS:", 0) == 0) rss = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return {hwm, rss};
}

// Runs in the process started by benchMemory, with one transfer and nothing else, so the peak is
// that of this transfer. Its single line on standard output is the whole reply to the parent.
int childMemory(int argc, char** argv) {
  // Nine counts the program name, the mode flag and the seven values after it.
  if (argc < 9) fail("child: arguments");
  const std::string what = argv[2];
  Target t{argv[3], std::atoi(argv[4]), argv[5], argv[6]};
  const std::string remote = argv[7], local = argv[8];
  auto conn = dialTarget(t);
  auto s = openSftp(*conn);
  // The baseline: connected, SFTP session open, nothing transferred yet.
  auto [hwm0, rss0] = memoryKiB();
  ProgressCheck pc;
  auto t0 = Clock::now();
  // Both calls take the source first, so the two paths change places with the direction.
  Status st = what == "download" ? s->Download(remote, local, pc.fn()) : s->Upload(local, remote, pc.fn());
  double secs = seconds(Clock::now() - t0);
  if (!st) fail(what + ": " + st.error());
  // Read before the session is closed and before anything is printed, so only the transfer lies
  // between the two readings.
  auto [hwm1, rss1] = memoryKiB();
  // Six fields in the order in which benchMemory scans them; the two formats have to change
  // together.
  std::printf("%ld %ld %ld %ld %.3f %d\n", hwm0, rss0, hwm1, rss1, secs, pc.ok ? 1 : 0);
  s->Close();
  conn->close();
  return 0;
}

void benchMemory(const Target& tgt, const std::string& dir, uint64_t mib) {
  const std::string src = dir + "/mem.bin";
  writePattern(src, mib, 3);
  ::chmod(dir.c_str(), 0777);
  std::printf("\n5. peak resident memory (VmHWM) of a process that only dials, opens SFTP (baseline), then moves the"
              " %llu MiB file:\n",
              static_cast<unsigned long long>(mib));
  for (const char* what : {"download", "upload"}) {
    // For the download the pattern file plays the remote side, for the upload the local one.
    std::string remote = std::string(what) == "download" ? src : dir + "/mem.up";
    std::string local = std::string(what) == "download" ? dir + "/mem.down" : src;
    // The link is resolved here because the command goes through a shell, where /proc/self would
    // name another process.
    std::vector<std::string> args = {std::filesystem::read_symlink("/proc/self/exe").string(), "--child-memory", what, tgt.host, std::to_string(tgt.port),
                                     tgt.user, tgt.password, remote, local};
    std::string cmd;
    // The quotes keep each argument whole in the shell, so the arguments themselves must contain
    // no single quote.
    for (auto& a : args) cmd += "'" + a + "' ";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) fail("popen");
    long hwm0 = 0, rss0 = 0, hwm1 = 0, rss1 = 0;
    double secs = 0;
    int ok = 0;
    int n = std::fscanf(p, "%ld %ld %ld %ld %lf %d", &hwm0, &rss0, &hwm1, &rss1, &secs, &ok);
    // pclose comes first in the condition, so the child is waited for even when its line was
    // incomplete. A nonzero exit or fewer than six fields ends the bench.
    if (::pclose(p) != 0 || n != 6) fail(std::string("memory child for ") + what);
    // Growth is the difference of the two peaks: 9216 KiB before and 13312 KiB after print 4.00
    // MiB.
    std::printf("  %-8s: VmHWM %.1f MiB before, %.1f MiB after: growth %.2f MiB (target < 16); %.1f MB/s;"
                " progress rule %s\n",
                what, hwm0 / 1024.0, hwm1 / 1024.0, (hwm1 - hwm0) / 1024.0,
                static_cast<double>(mib << 20) / 1e6 / secs, ok ? "kept" : "BROKEN");
  }
  for (auto p : {src, dir + "/mem.down", dir + "/mem.up"})
    std::filesystem::remove(p);
}

}  // namespace

int main(int argc, char** argv) {
  // Decided before the fixture is started: the child talks to its parent's server and must not
  // bring up a second one.
  if (argc > 1 && std::string(argv[1]) == "--child-memory") return childMemory(argc, argv);
  uint64_t mib = 1024, secondMib = 256;
  int files = 10000, reps = 3, keys = 200;
  std::set<std::string> only;
  // Options come in pairs of name and value, hence the step of two.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--mib") mib = std::strtoull(v.c_str(), nullptr, 10);
    else if (k == "--files") files = std::atoi(v.c_str());
    else if (k == "--reps") reps = std::atoi(v.c_str());
    else if (k == "--keys") keys = std::atoi(v.c_str());
    else if (k == "--second-mib") secondMib = std::strtoull(v.c_str(), nullptr, 10);
    else if (k == "--only") {
      std::stringstream ss(v);
      for (std::string w; std::getline(ss, w, ',');) only.insert(w);
    } else {
      fail("unknown option " + k);
    }
  }
  // An empty list selects all regular parts. The profiling names below test the set directly, so
  // they run only on request, and `--only ours` leaves the regular parts out.
  auto want = [&](const char* w) { return only.empty() || only.count(w) > 0; };

  // Owns the server, which the references and the login data below depend on, until main returns.
  auto fx = SshdFixture::start();
  if (!fx) fail("sshd: " + fx.error());
  SshdFixture& srv = *fx.value();
  const std::string dir = srv.dir() + "/bench";
  std::filesystem::create_directories(dir);
  ::chmod(dir.c_str(), 0777);
  const Target tgt{srv.host(), srv.port(), srv.user(), srv.password()};
  std::printf("sftp over SSH against the fixture's sshd on loopback (port %d); kelvor cipher %s; load %.2f\n",
              srv.port(), ssh::preferredCipher(), loadAverage());
  // Output to a pipe or file is buffered in blocks; flushing here and between the parts shows each
  // result as soon as it is ready.
  std::fflush(stdout);

  // Profiling aids: one side, one direction.
  if (only.count("ours")) benchOurs(srv, tgt, dir, mib, true, true, false);
  if (only.count("ours-up")) benchOurs(srv, tgt, dir, mib, true, false, false);
  if (only.count("ours-down")) benchOurs(srv, tgt, dir, mib, false, true, false);
  if (only.count("sftp-up")) benchOurs(srv, tgt, dir, mib, true, false, true);
  if (only.count("sftp-down")) benchOurs(srv, tgt, dir, mib, false, true, true);
  if (want("throughput")) benchThroughput(srv, tgt, dir, mib, reps);
  std::fflush(stdout);
  if (want("small")) benchSmall(tgt, dir);
  std::fflush(stdout);
  if (want("list")) benchList(srv, tgt, dir, files);
  std::fflush(stdout);
  if (want("interactive")) {
    // The two run one after the other with the same sizes, so neither disturbs the other's
    // latencies.
    benchInteractive(srv, tgt, dir, mib, secondMib, keys);
    opensshInteractive(srv, dir, mib, secondMib);
  }
  std::fflush(stdout);
  if (want("memory")) benchMemory(tgt, dir, mib);
  std::printf("\nload %.2f at the end\n", loadAverage());
  return 0;
}

// One large file moved over 1, 2 and 3 SSH connections to the same host, each
// dialled with the same stored credentials (the fixture's key) and each
// taking its own byte ranges, against OpenSSH's sftp moving the same file.
// On loopback and a LAN a single connection is bounded by the server's one
// process per connection (sshd and its sftp-server), not by the window: more
// connections are more server processes.
//
// Ours: every connection opens one SFTP session and the file on it; the
// connections then take kParallelPieceBytes pieces as each is ready for the
// next (the engine's piece reader and writer, detail::pipelinedReadPieces and
// pipelinedWritePieces, with the session's request size and window and a
// pacer each), writing into one local file at the pieces' offsets (download)
// or reading the local file at them (upload). Timed from the first OPEN to
// the last piece (and, for uploads, every CLOSE answered); the dials are not
// timed. Also the engine's own Download and Upload (the app's parallel
// transfer, here turned on for any size and round trip): over 2 and 3
// connections, the session's opener for more channels dialling a new
// connection for each (SFTPSession::allowMoreChannels; no change to the
// engine), and over kParallelChannels channels of one connection.
// OpenSSH: "sftp get" / "sftp put" of the same file, through an ssh master
// connection made beforehand (so that neither side's connection setup
// counts); the median of three batches that only run `pwd` through it is
// subtracted from every run.
// Every result is compared byte for byte with the source; any difference
// fails the bench. Runs alternate (A B C ..., then ... C B A); each figure is
// the median (min–max) in MB/s (10^6 bytes a second), with the ratio to
// OpenSSH's run by run.
//
// Usage: sftp_connections_bench [--mib 1024] [--runs 3] [--connections 1,2,3]
//            [--direction down,up] [--rtt 0] [--rate 0] [--cipher NAME] [--no-engine]
//   --rtt MS: through the delay line (bench/delay_line.h) at that round trip
//   (0: straight to the server on loopback); --rate: its cap in Mbit/s (0:
//   none); --cipher: forced on both sides (default: each side's own).
// Needs root (the sshd fixture makes a user).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "bench/delay_line.h"
#include "bench_stats.h"
#include "sftp/packet.h"
#include "sftp/session.h"
#include "sftp/ssh_transport.h"
#include "sftp/transfer.h"
#include "ssh_bench_util.h"

namespace {

using namespace kelvor;
using namespace kelvor::bench;
using namespace std::chrono_literals;

struct Options {
  std::size_t mib = 1024;
  int runs = 3;
  std::vector<int> connections = {1, 2, 3};
  std::string direction = "down,up";
  int rtt = 0;
  int rate = 0;
  std::string cipher;
  bool engine = true;
};

std::vector<int> intList(const std::string& s) {
  std::vector<int> out;
  std::stringstream ss(s);
  for (std::string item; std::getline(ss, item, ',');) {
    if (int n = std::atoi(item.c_str()); n > 0) out.push_back(n);
  }
  return out;
}

// A file of incompressible bytes (xorshift), so that no side gains from
// compression or sparse reads.
void writeRandom(const std::string& path, std::size_t mib) {
  std::string block(1 << 20, '\0');
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("create " + path);
  uint32_t x = 2463534242u;
  for (std::size_t i = 0; i < mib; i++) {
    for (std::size_t j = 0; j < block.size(); j += 4) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      std::memcpy(&block[j], &x, 4);
    }
    if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) fail("write " + path);
  }
  if (std::fclose(f) != 0) fail("write " + path);
  ::chmod(path.c_str(), 0644);
}

// Fails the bench unless both files hold the same bytes.
void checkSame(const std::string& a, const std::string& b, const std::string& who) {
  FILE* fa = std::fopen(a.c_str(), "rb");
  FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa != nullptr && fb != nullptr;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (same) {
    std::size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    std::size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) same = false;
    if (na == 0) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  if (!same) fail(who + ": " + b + " is not byte for byte " + a);
}

Result<std::string> openOn(sftp::Client& c, const std::string& path, uint32_t flags) {
  Result<sftp::Reply> r = c.call([&](uint32_t id) { return sftp::encodeOpen(id, path, flags, sftp::Attrs{}); });
  if (!r) return std::move(r).takeError();
  if (r.value().type == sftp::PacketType::Handle) return std::move(r.value().handle);
  if (r.value().type == sftp::PacketType::Status) return Error{sftp::statusText(r.value().status, r.value().message)};
  return Error{"unexpected reply to OPEN"};
}

// Hands out the file's pieces in order to whichever connection asks first.
class Pieces {
 public:
  explicit Pieces(uint64_t total) : total_(total) {}
  sftp::detail::NextPiece next() {
    return [this](uint64_t& offset, uint32_t& length, uint32_t max) {
      const uint64_t at = next_.fetch_add(sftp::kParallelPieceBytes);
      if (at >= total_) return false;
      offset = at;
      length = static_cast<uint32_t>(std::min<uint64_t>({sftp::kParallelPieceBytes, total_ - at, max}));
      return true;
    };
  }

 private:
  const uint64_t total_;
  std::atomic<uint64_t> next_{0};
};

// The first failure of the connections.
class FirstError {
 public:
  void note(const Status& st) {
    if (st) return;
    std::lock_guard<std::mutex> lk(mu_);
    if (text_.empty()) text_ = st.error();
  }
  void failIfAny(const std::string& what) {
    if (!text_.empty()) fail(what + ": " + text_);
  }

 private:
  std::mutex mu_;
  std::string text_;
};

class Bench {
 public:
  Bench(testing::SshdFixture& server, int port, const Options& o)
      : server_(server), port_(port), o_(o), bytes_(o.mib << 20) {
    ::chmod(server.dir().c_str(), 0777);
    source_ = server.dir() + "/multi_source";
    writeRandom(source_, o.mib);
    knownHosts_ = writeKnownHostsFor(port);
  }
  ~Bench() { std::filesystem::remove(source_); }

  double mbps(double secs) const { return static_cast<double>(bytes_) / 1e6 / secs; }

  // ---- ours over n connections, each its own byte ranges ----

  struct Link {
    std::shared_ptr<ssh::Connection> conn;
    std::unique_ptr<sftp::SFTPSession> sftp;
  };
  std::vector<Link> dial(int n) {
    std::vector<Link> links;
    for (int i = 0; i < n; i++) {
      auto cfg = keyConfig(server_, o_.cipher);
      cfg.port = port_;
      std::shared_ptr<ssh::Connection> conn = dialOrDie(cfg, fixtureKeys(server_));
      auto s = sftp::openSession(conn);
      if (!s) fail("sftp: " + s.error());
      links.push_back({std::move(conn), std::move(s).value()});
    }
    return links;
  }
  static void hangUp(std::vector<Link>& links) {
    for (auto& l : links) {
      l.sftp->Close();
      l.conn->close();
    }
  }
  // Runs work(i) for every connection on a thread of its own.
  static void onEach(std::size_t n, const std::function<void(std::size_t)>& work) {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < n; i++) threads.emplace_back(work, i);
    for (auto& t : threads) t.join();
  }

  double oursDown(int n) {
    auto links = dial(n);
    const std::string local = server_.dir() + "/multi_down";
    int fd = ::open(local.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("create " + local);
    Pieces pieces(bytes_);
    FirstError err;
    const auto t0 = Clock::now();
    onEach(links.size(), [&](std::size_t i) {
      sftp::SFTPSession& s = *links[i].sftp;
      Result<std::string> h = openOn(s.client(), source_, sftp::open_flag::kRead);
      if (!h) return err.note(Error{"open: " + h.error()});
      // Each connection is paced on its own.
      sftp::detail::SharedPacer pacer(sftp::detail::Pacer(sftp::kTransferWindowBytes, sftp::kDownloadPaceCapBytes), 1);
      Status st = sftp::detail::pipelinedReadPieces(
          s.client(), h.value(), pieces.next(), s.readRequestSize(), s.readWindow(),
          [&](uint64_t offset, std::string_view data) -> Status {
            for (std::size_t done = 0; done < data.size();) {
              ssize_t w = ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
              if (w < 0 && errno == EINTR) continue;
              if (w < 0) return Error{std::string("write: ") + std::strerror(errno)};
              done += static_cast<std::size_t>(w);
            }
            return {};
          },
          nullptr, &pacer);
      err.note(st);
      (void)s.client().call([&](uint32_t id) { return sftp::encodeClose(id, h.value()); });
    });
    const double t = seconds(Clock::now() - t0);
    ::close(fd);
    err.failIfAny("download over " + std::to_string(n) + " connection(s)");
    hangUp(links);
    checkSame(source_, local, "download over " + std::to_string(n) + " connection(s)");
    std::filesystem::remove(local);
    return mbps(t);
  }

  double oursUp(int n) {
    auto links = dial(n);
    const std::string remote = server_.dir() + "/multi_up";
    std::filesystem::remove(remote);
    int fd = ::open(source_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open " + source_);
    Pieces pieces(bytes_);
    FirstError err;
    const sftp::detail::PieceSource read = [fd](uint64_t offset, char* dst, uint32_t length) -> Status {
      for (uint32_t done = 0; done < length;) {
        ssize_t r = ::pread(fd, dst + done, length - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return Error{"read the source"};
        done += static_cast<uint32_t>(r);
      }
      return {};
    };
    const std::function<void(std::size_t)> acked = [](std::size_t) {};
    const auto t0 = Clock::now();
    // The first connection creates the file; the others open it once it exists.
    Result<std::string> first =
        openOn(links[0].sftp->client(), remote,
               sftp::open_flag::kWrite | sftp::open_flag::kCreate | sftp::open_flag::kTruncate);
    if (!first) fail("open " + remote + ": " + first.error());
    onEach(links.size(), [&](std::size_t i) {
      sftp::SFTPSession& s = *links[i].sftp;
      Result<std::string> h = i == 0 ? first : openOn(s.client(), remote, sftp::open_flag::kWrite);
      if (!h) return err.note(Error{"open: " + h.error()});
      sftp::detail::SharedPacer pacer(
          sftp::detail::Pacer(sftp::kUploadWindowBytes, sftp::kUploadPaceCapBytes, sftp::detail::Pacer::Style::Margin), 1);
      // Closes the handle behind its last write and waits for the answer.
      err.note(sftp::detail::pipelinedWritePieces(s.client(), h.value(), pieces.next(), s.writeRequestSize(),
                                                  s.writeWindow(), read, acked, nullptr, &pacer));
    });
    const double t = seconds(Clock::now() - t0);
    ::close(fd);
    err.failIfAny("upload over " + std::to_string(n) + " connection(s)");
    hangUp(links);
    checkSame(source_, remote, "upload over " + std::to_string(n) + " connection(s)");
    std::filesystem::remove(remote);
    return mbps(t);
  }

  // The engine's own transfer (SFTPSession::Download / Upload: partial file,
  // progress, rename) over `channels` SFTP channels whatever the size and
  // round trip: all on the one connection, or with `moreConnections` each
  // further channel on a connection of its own, dialled with the same
  // settings when the transfer asks for it (through allowMoreChannels; those
  // dials are inside the time).
  double engine(bool up, std::size_t channels, bool moreConnections) {
    std::mutex extraMu;
    std::vector<std::shared_ptr<ssh::Connection>> extra;  // outlives the session and its opener
    auto links = dial(1);
    sftp::SFTPSession& s = *links[0].sftp;
    s.setParallel(channels, 0);
    if (moreConnections) {
      s.allowMoreChannels([this, &extraMu, &extra](std::shared_ptr<sftp::Client> c)
                              -> Result<std::shared_ptr<sftp::ByteChannel>> {
        auto cfg = keyConfig(server_, o_.cipher);
        cfg.port = port_;
        auto conn = ssh::dial(cfg, fixtureKeys(server_));
        if (!conn.ok()) return Error{conn.error()};
        std::shared_ptr<ssh::Connection> shared = std::move(conn).value();
        {
          std::lock_guard<std::mutex> lk(extraMu);
          extra.push_back(shared);
        }
        return sftp::subsystemOpener(shared)(std::move(c));
      });
    }
    const std::string other = server_.dir() + (up ? "/multi_engine_up" : "/multi_engine_down");
    const auto t0 = Clock::now();
    Status st = up ? s.Upload(source_, other, nullptr) : s.Download(source_, other, nullptr);
    const double t = seconds(Clock::now() - t0);
    const std::string what = std::string("engine ") + (up ? "upload" : "download") + " over " +
                             std::to_string(channels) + (moreConnections ? " connections" : " channels");
    if (!st) fail(what + ": " + st.error());
    if (moreConnections && extra.size() + 1 != channels)
      fail(what + ": " + std::to_string(extra.size()) + " more connections were opened");
    hangUp(links);
    for (auto& c : extra) c->close();
    checkSame(source_, other, what);
    std::filesystem::remove(other);
    return mbps(t);
  }

  // ---- OpenSSH's sftp through a master connection ----

  class Master {
   public:
    Master(Bench& b) : b_(b), path_(b.server_.dir() + "/multi_ctl") {
      ::unlink(path_.c_str());
      std::vector<std::string> argv = {"/usr/bin/ssh", "-q", "-p", std::to_string(b.port_)};
      for (auto& o : b.sshOptions()) argv.push_back(o);
      argv.insert(argv.end(), {"-M", "-S", path_, "-N", "-o", "ControlPersist=no",
                               b.server_.user() + "@" + b.server_.host()});
      pid_ = spawn(argv);
      struct stat st {};
      for (int i = 0; i < 400 && ::stat(path_.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(25ms);
      if (::stat(path_.c_str(), &st) != 0) fail("ssh master connection did not come up");
      for (int i = 0; i < 3; i++) noops_.push_back(batch("pwd\n"));
    }
    ~Master() {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      ::unlink(path_.c_str());
    }
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;

    // Seconds of one sftp batch through the master, less what a batch that
    // does nothing takes.
    double timed(const std::string& commands) { return batch(commands) - median(noops_); }

   private:
    double batch(const std::string& commands) {
      const std::string file = b_.server_.dir() + "/multi_batch";
      std::ofstream(file, std::ios::trunc) << commands;
      std::vector<std::string> argv = {"/usr/bin/sftp", "-q", "-b", file, "-P", std::to_string(b_.port_)};
      for (auto& o : b_.sshOptions()) argv.push_back(o);
      argv.insert(argv.end(), {"-o", "ControlPath=" + path_, "-o", "ControlMaster=no",
                               b_.server_.user() + "@" + b_.server_.host()});
      return timeProgram(argv);
    }

    Bench& b_;
    std::string path_;
    pid_t pid_ = -1;
    std::vector<double> noops_;
  };

  double opensshDown(Master& m) {
    const std::string local = server_.dir() + "/multi_odown";
    const double t = m.timed("get " + source_ + " " + local + "\n");
    checkSame(source_, local, "OpenSSH sftp get");
    std::filesystem::remove(local);
    return mbps(t);
  }
  double opensshUp(Master& m) {
    const std::string remote = server_.dir() + "/multi_oup";
    const double t = m.timed("put " + source_ + " " + remote + "\n");
    checkSame(source_, remote, "OpenSSH sftp put");
    std::filesystem::remove(remote);
    return mbps(t);
  }

 private:
  std::vector<std::string> sshOptions() const {
    std::vector<std::string> o = {"-F", "/dev/null", "-o", "StrictHostKeyChecking=yes",
                                  "-o", "UserKnownHostsFile=" + knownHosts_, "-o", "GlobalKnownHostsFile=/dev/null",
                                  "-i", server_.ed25519Key(), "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes"};
    if (!o_.cipher.empty()) o.insert(o.end(), {"-c", o_.cipher});
    return o;
  }

  // The server's host keys under the port the clients dial (the line's).
  std::string writeKnownHostsFor(int port) const {
    const std::string path = server_.dir() + "/multi_known_hosts";
    std::ofstream out(path, std::ios::trunc);
    for (const char* type : {"ed25519", "ecdsa", "rsa"}) {
      std::ifstream pub(server_.dir() + "/ssh_host_" + type + "_key.pub");
      std::string kind, blob;
      if (!(pub >> kind >> blob)) fail(std::string("cannot read the ") + type + " host key");
      out << "[" << server_.host() << "]:" << port << " " << kind << " " << blob << "\n";
    }
    if (!out) fail("cannot write " + path);
    return path;
  }

  testing::SshdFixture& server_;
  int port_;
  const Options& o_;
  std::size_t bytes_;
  std::string source_;
  std::string knownHosts_;
};

// One row of the table: its label and one figure per run.
struct Row {
  std::string label;
  std::function<double()> measure;
  std::vector<double> mbps;
};

void compareAll(const char* what, int runs, std::vector<Row>& rows) {
  std::vector<std::function<void(int)>> sides;
  for (auto& r : rows) sides.push_back([&r](int) { r.mbps.push_back(r.measure()); });
  alternate(runs, sides);
  const Row& theirs = rows.back();
  std::printf("%s, MB/s, median (min–max) of %d alternated runs; ratio ours ÷ OpenSSH run by run:\n", what, runs);
  for (const Row& r : rows) {
    if (&r == &theirs) {
      std::printf("  %-62s %s\n", r.label.c_str(), medianRange(r.mbps).c_str());
    } else {
      std::printf("  %-62s %s   ratio %s\n", r.label.c_str(), medianRange(r.mbps).c_str(),
                  medianRange(ratios(r.mbps, theirs.mbps), "%.2f").c_str());
    }
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; i++) {
    const std::string k = argv[i];
    if (k == "--no-engine") {
      o.engine = false;
      continue;
    }
    if (i + 1 >= argc) fail("option " + k + " needs a value");
    const std::string v = argv[++i];
    if (k == "--mib") o.mib = std::strtoul(v.c_str(), nullptr, 10);
    else if (k == "--runs") o.runs = std::max(1, std::atoi(v.c_str()));
    else if (k == "--connections") o.connections = intList(v);
    else if (k == "--direction") o.direction = v;
    else if (k == "--rtt") o.rtt = std::atoi(v.c_str());
    else if (k == "--rate") o.rate = std::atoi(v.c_str());
    else if (k == "--cipher") o.cipher = v;
    else fail("unknown option " + k);
  }
  if (o.mib == 0 || o.connections.empty()) fail("--mib and --connections must be above 0");
  ::signal(SIGPIPE, SIG_IGN);
  auto server = startServer();

  std::unique_ptr<DelayLine> line;
  LinkShape shape{std::chrono::microseconds(o.rtt * 500), o.rate * 1e6 / 8};
  if (o.rtt > 0 || o.rate > 0) line = std::make_unique<DelayLine>(server->port(), shape);
  const int port = line ? line->port() : server->port();
  Bench b(*server, port, o);

  std::string where = "loopback, straight to the server";
  if (line) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "through the delay line: RTT %d ms (measured %.1f ms), %s", o.rtt,
                  DelayLine::measureRttMs(shape), o.rate > 0 ? (std::to_string(o.rate) + " Mbit/s").c_str() : "no rate limit");
    where = buf;
  }
  const std::string cipher = o.cipher.empty() ? std::string("each side's default cipher (ours ") +
                                                    ssh::preferredCipher() + ")"
                                              : o.cipher + " on both";
  std::printf("one %zu MiB file over 1 to %d SSH connections to the same host (same key), %s; %s; load %.2f\n",
              o.mib, o.connections.back(), where.c_str(), cipher.c_str(), loadAverage());

  for (const bool up : {false, true}) {
    if (o.direction.find(up ? "up" : "down") == std::string::npos) continue;
    Bench::Master master(b);
    std::vector<Row> rows;
    for (int n : o.connections) {
      rows.push_back({"kelvor, " + std::to_string(n) + " connection" + (n > 1 ? "s" : "") + ", own byte ranges each",
                      [&b, n, up] { return up ? b.oursUp(n) : b.oursDown(n); }});
    }
    if (o.engine) {
      for (int n : o.connections) {
        if (n < 2) continue;
        rows.push_back({"kelvor, the engine's transfer, " + std::to_string(n) + " connections, a channel each",
                        [&b, n, up] { return b.engine(up, static_cast<std::size_t>(n), true); }});
      }
      rows.push_back({"kelvor, the engine's transfer, 1 connection, " + std::to_string(sftp::kParallelChannels) +
                          " channels",
                      [&b, up] { return b.engine(up, sftp::kParallelChannels, false); }});
    }
    rows.push_back({std::string("OpenSSH sftp ") + (up ? "put" : "get") + " (one connection)",
                    [&b, &master, up] { return up ? b.opensshUp(master) : b.opensshDown(master); }});
    compareAll(up ? "upload" : "download", o.runs, rows);
  }
  return 0;
}

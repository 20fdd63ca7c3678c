// Download and upload throughput of our SFTP client over a pipe to a local
// sftp-server, for a file of N MiB, with a sweep over the requests in flight.
// Usage: sftp_bench [MiB] [work folder]
//        sftp_bench --once FILE WORK   one upload of FILE to WORK/remote.bin and
//            one download of it to WORK/back.bin, checked byte for byte against
//            FILE; prints "upload U download D" (MB/s) on one line (for
//            bench/sftp_pipe.sh, which alternates it with OpenSSH's sftp).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sftp/pipe_channel.h"
#include "sftp/session.h"
#include "sftp/transfer.h"

using namespace kelvor;
using namespace kelvor::sftp;

namespace {

// Reads the steady clock, so a change of the system time during a run cannot distort a rate.
double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One download and one upload with `window` requests in flight, straight on
// the pipelined reader and writer; MB/s (10^6 bytes) each.
std::pair<double, double> sweep(SFTPSession& s, const std::string& remote, const std::string& local,
                                uint64_t size, uint32_t chunk, std::size_t window) {
  Client& c = s.client();
  // Client::call supplies the request id and the lambda encodes the packet around it. Anything but
  // a Handle reply ends the whole program, since no later step can run without a handle.
  auto openHandle = [&](const std::string& p, uint32_t flags) {
    Result<Reply> r = c.call([&](uint32_t id) { return encodeOpen(id, p, flags, Attrs{}); });
    if (!r || r.value().type != PacketType::Handle) {
      std::fprintf(stderr, "open %s failed\n", p.c_str());
      std::exit(1);
    }
    return r.value().handle;
  };
  auto closeHandle = [&](const std::string& h) { (void)c.call([&](uint32_t id) { return encodeClose(id, h); }); };

  std::string h = openHandle(remote, open_flag::kRead);
  uint64_t got = 0;
  // The clock starts after the OPEN was answered and is read again before the CLOSE, so the
  // download figure covers the data requests alone.
  auto t0 = std::chrono::steady_clock::now();
  // The sink only counts the bytes and drops them, which keeps local disk writes out of the
  // download figure.
  Status st = detail::pipelinedRead(c, h, size, chunk, window, [&](std::string_view d) -> Status {
    got += d.size();
    return {};
  });
  double down = static_cast<double>(got) / 1e6 / seconds(t0);
  closeHandle(h);
  // A good status alone is not enough: the count must also equal size, or the read is reported as
  // "short".
  if (!st || got != size) std::fprintf(stderr, "read failed: %s\n", st ? "short" : st.error().c_str());

  int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
  // Uploads go to a separate ".up" file, because remote is the download source of every later
  // round of the sweep. Truncating makes each round start from an empty file.
  h = openHandle(remote + ".up", open_flag::kWrite | open_flag::kCreate | open_flag::kTruncate);
  t0 = std::chrono::steady_clock::now();
  st = detail::pipelinedWrite(
      c, h, chunk, window,
      [&](char* dst, std::size_t max) -> Result<std::size_t> {
        // At the end of the file read gives 0, and that zero count is handed on to the writer.
        ssize_t n = ::read(fd, dst, max);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
      },
      nullptr, true);
  double up = static_cast<double>(size) / 1e6 / seconds(t0);
  ::close(fd);
  if (!st) std::fprintf(stderr, "write failed: %s\n", st.error().c_str());
  return {down, up};
}

}  // namespace

// True when both files hold the same bytes.
bool sameBytes(const std::string& a, const std::string& b) {
  FILE* fa = std::fopen(a.c_str(), "rb");
  FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa != nullptr && fb != nullptr;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  // Walks both files in steps of up to 1 MiB. Unequal lengths show up as unequal counts: 3 MiB
  // against 2.5 MiB differ at the third step, 1048576 against 524288. The comparison comes before
  // the end test, so an empty first file does not match a longer second one. A file that cannot be
  // opened counts as different.
  while (same) {
    std::size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    std::size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) same = false;
    if (na == 0) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

// Standard output gets its single line only after both copies have matched the source; every
// failure goes to standard error with exit code 1, so a calling script can tell them apart.
int once(const std::string& src, const std::string& dir) {
  std::filesystem::create_directories(dir);
  const std::string remote = dir + "/remote.bin", back = dir + "/back.bin";
  const double mb = static_cast<double>(std::filesystem::file_size(src)) / 1e6;
  Result<testing::ServerSession> srv = testing::startServerSession();
  if (!srv) {
    std::fprintf(stderr, "%s\n", srv.error().c_str());
    return 1;
  }
  // s refers to the session held by srv, so srv has to stay in scope until the last transfer is
  // done.
  SFTPSession& s = *srv.value().session;
  auto t0 = std::chrono::steady_clock::now();
  Status up = s.Upload(src, remote, nullptr);
  const double upRate = mb / seconds(t0);
  t0 = std::chrono::steady_clock::now();
  // After a failed upload there is nothing to fetch, so down takes over the upload's status and
  // the download is skipped.
  Status down = up ? s.Download(remote, back, nullptr) : up;
  const double downRate = mb / seconds(t0);
  if (!up || !down) {
    std::fprintf(stderr, "transfer failed: %s\n", (up ? down : up).error().c_str());
    return 1;
  }
  // The server is local, so its copy can be opened by path like any other file. Both comparisons
  // run after the rates are taken and cost the figures nothing.
  if (!sameBytes(src, remote) || !sameBytes(src, back)) {
    std::fprintf(stderr, "the copies differ from %s\n", src.c_str());
    return 1;
  }
  std::filesystem::remove(remote);
  std::filesystem::remove(back);
  std::printf("upload %.1f download %.1f\n", upRate, downRate);
  return 0;
}

int main(int argc, char** argv) {
  // Must come before the positional arguments are read, as "--once" would otherwise be parsed as
  // the size in MiB.
  if (argc > 1 && std::string(argv[1]) == "--once") {
    if (argc < 4) {
      std::fprintf(stderr, "usage: sftp_bench --once FILE WORK\n");
      return 2;
    }
    return once(argv[2], argv[3]);
  }
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  const std::string dir = argc > 2 ? argv[2] : "/tmp/kelvor-sftp-bench";
  // Sizes are binary but rates are decimal: the default 256 MiB is 268435456 bytes, counted as
  // about 268.4 MB.
  const uint64_t size = mib << 20;
  std::filesystem::create_directories(dir);
  const std::string src = dir + "/src.bin", remote = dir + "/remote.bin", back = dir + "/back.bin";
  {
    std::string block(1 << 20, '\0');
    // The multiplication binds before the shift: i = 1 gives 2654435761 >> 13 = 324027, whose low
    // byte is 187. One such block is repeated mib times to fill the file.
    for (std::size_t i = 0; i < block.size(); i++) block[i] = static_cast<char>(i * 2654435761u >> 13);
    FILE* f = std::fopen(src.c_str(), "wb");
    for (uint64_t i = 0; i < mib; i++) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  Result<testing::ServerSession> srv = testing::startServerSession();
  if (!srv) {
    std::fprintf(stderr, "%s\n", srv.error().c_str());
    return 1;
  }
  SFTPSession& s = *srv.value().session;

  auto t0 = std::chrono::steady_clock::now();
  // The upload has to come first: it creates the remote file that the download and every round of
  // the sweep read.
  Status up = s.Upload(src, remote, nullptr);
  double upRate = static_cast<double>(size) / 1e6 / seconds(t0);
  t0 = std::chrono::steady_clock::now();
  Status down = s.Download(remote, back, nullptr);
  double downRate = static_cast<double>(size) / 1e6 / seconds(t0);
  if (!up || !down) {
    std::fprintf(stderr, "transfer failed: %s %s\n", up ? "" : up.error().c_str(), down ? "" : down.error().c_str());
    return 1;
  }
  std::printf("kelvor sftp, %llu MiB (upload %u KiB x %zu, download %u KiB x %zu in flight): upload %.0f MB/s,"
              " download %.0f MB/s\n",
              static_cast<unsigned long long>(mib), s.writeRequestSize() / 1024, s.writeWindow(),
              s.readRequestSize() / 1024, s.readWindow(), upRate, downRate);

  std::printf("request size and window sweep (no local disk on the download side):\n");
  for (uint32_t chunk : {kChunkSize, kMaxRequestSize - kChunkSize}) {
    for (std::size_t w : {1, 4, 16, 32, 64}) {
      // sweep answers the download rate first, then the upload rate, and the names must keep that
      // order. Here src is the local file it uploads.
      auto [d, u] = sweep(s, remote, src, size, chunk, w);
      std::printf("  %3u KiB x %2zu in flight: download %5.0f MB/s, upload %5.0f MB/s\n", chunk / 1024, w, d, u);
    }
  }
  // Takes the whole work folder, including the sweep's ".up" file, whereas once() deletes just its
  // two copies and keeps the folder.
  std::filesystem::remove_all(dir);
  return 0;
}

// Batched requests, request sizes from the server's limits, progress by
// chunk, and the round trips a transfer or a listing costs, against a
// scripted peer that logs every request and the transport write it came in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sftp/client.h"
#include "sftp/scripted_peer.h"
#include "sftp/session.h"
#include "sftp/transfer.h"
#include "support/temp_dir.h"

namespace kelvor::sftp {
namespace {

using testing::connect;
using testing::Connected;
using testing::pattern;
using testing::readLocal;
using testing::Request;
using testing::ScriptedPeer;

// One request as the server saw it: its type, the transport write it came
// in (counted from the session's first request), and for READ and WRITE the
// offset and length.
struct Seen {
  PacketType type;
  int write;
  uint64_t offset = 0;
  uint32_t length = 0;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{type " << static_cast<int>(s.type) << ", write " << s.write << ", " << s.offset << "+" << s.length << "}";
}

// A one-file server answering in order, with knobs for the cases at hand.
class FileServer {
 public:
  explicit FileServer(std::string content) : content_(std::move(content)) {}

  // The size STAT and FSTAT report; the real size when not set.
  void reportSize(uint64_t n) { reported_ = n; }
  // WRITE answers wait until CLOSE arrives.
  void holdWritesUntilClose() { holdWrites_ = true; }
  void answerLimits(ServerLimits l) { limits_ = l; }

  void operator()(ScriptedPeer& peer, const Request& req) {
    PacketReader r(req.body);
    uint8_t type;
    uint32_t id;
    r.u8(type);
    r.u32(id);
    Seen seen{req.type, peer.writes() - 1};
    switch (req.type) {
      case PacketType::Open:
        peer.send(encodeHandle(id, "h"));
        break;
      case PacketType::Stat:
      case PacketType::Fstat: {
        Attrs a;
        a.flags = attr::kSize;
        a.size = reported_ ? *reported_ : content().size();
        peer.send(encodeAttrsReply(id, a));
        break;
      }
      case PacketType::Read: {
        std::string handle;
        r.str(handle);
        r.u64(seen.offset);
        r.u32(seen.length);
        std::lock_guard<std::mutex> lk(mu_);
        if (seen.offset >= content_.size()) {
          peer.send(encodeStatus(id, StatusCode::Eof, "End of file"));
        } else {
          peer.send(encodeData(id, content_.substr(seen.offset, seen.length)));
        }
        break;
      }
      case PacketType::Write: {
        std::string handle, data;
        r.str(handle);
        r.u64(seen.offset);
        r.str(data);
        seen.length = static_cast<uint32_t>(data.size());
        {
          std::lock_guard<std::mutex> lk(mu_);
          if (content_.size() < seen.offset + data.size()) content_.resize(seen.offset + data.size());
          content_.replace(seen.offset, data.size(), data);
        }
        if (holdWrites_) held_.push_back(encodeStatus(id, StatusCode::Ok, ""));
        else peer.send(encodeStatus(id, StatusCode::Ok, ""));
        break;
      }
      case PacketType::Close:
        for (auto& h : held_) peer.send(h);
        held_.clear();
        peer.send(encodeStatus(id, StatusCode::Ok, ""));
        break;
      case PacketType::Extended: {
        std::string name;
        r.str(name);
        if (name == kLimitsExtension && limits_) peer.send(encodeLimitsReply(id, *limits_));
        else peer.send(encodeStatus(id, StatusCode::OpUnsupported, ""));
        break;
      }
      default:
        peer.send(encodeStatus(id, StatusCode::Ok, ""));
    }
    std::lock_guard<std::mutex> lk(mu_);
    log_.push_back(seen);
  }

  std::string content() {
    std::lock_guard<std::mutex> lk(mu_);
    return content_;
  }
  std::vector<Seen> log() {
    std::lock_guard<std::mutex> lk(mu_);
    return log_;
  }
  void clearLog() {
    std::lock_guard<std::mutex> lk(mu_);
    log_.clear();
  }

 private:
  std::mutex mu_;
  std::string content_;          // under mu_
  std::vector<Seen> log_;        // under mu_
  std::optional<uint64_t> reported_;
  bool holdWrites_ = false;
  std::vector<std::string> held_;  // peer thread only
  std::optional<ServerLimits> limits_;
};

// Waits until the server has logged `n` requests: it logs a request after
// answering it, and a CLOSE sent without waiting may still be on its way.
std::vector<Seen> logOf(FileServer& server, std::size_t n) {
  for (int i = 0; i < 200 && server.log().size() < n; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return server.log();
}

TEST(BatchTest, SubmitPacketsStampsIdsAndSendsOneWrite) {
  Connected c = connect([](ScriptedPeer& p, const Request& req) {
    PacketReader r(req.body);
    uint8_t type;
    uint32_t id;
    std::string path;
    r.u8(type);
    r.u32(id);
    r.str(path);
    Attrs a;
    a.flags = attr::kSize;
    a.size = std::stoull(path.substr(1));
    p.send(encodeAttrsReply(id, a));
  });
  const int writesBefore = c.peer->writes();
  std::vector<std::promise<uint64_t>> got(3);
  std::vector<Client::Callback> callbacks;
  std::string bytes;
  for (int i = 0; i < 3; i++) {
    bytes += encodeStat(0, "/" + std::to_string(10 + i));
    callbacks.push_back([&got, i](Result<Reply> r) { got[i].set_value(r ? r.value().attrs.size : 0); });
  }
  ASSERT_TRUE(c.client->submitPackets(std::move(bytes), std::move(callbacks)).ok());
  for (int i = 0; i < 3; i++) EXPECT_EQ(got[i].get_future().get(), 10u + i);
  EXPECT_EQ(c.peer->writes() - writesBefore, 1);
  EXPECT_EQ(c.client->inFlight(), 0u);
}

TEST(BatchTest, SubmitPacketsRejectsBatchesThatDoNotMatch) {
  Connected c = connect([](ScriptedPeer&, const Request&) {});
  const int writesBefore = c.peer->writes();
  std::vector<Client::Callback> one(1, [](Result<Reply>) { ADD_FAILURE() << "called"; });
  EXPECT_EQ(c.client->submitPackets(encodeStat(0, "/a") + encodeStat(0, "/b"), one).error(),
            "malformed request batch");
  std::string truncated = encodeStat(0, "/a");
  truncated.pop_back();
  EXPECT_EQ(c.client->submitPackets(truncated, one).error(), "malformed request batch");
  EXPECT_TRUE(c.client->submitPackets("", {}).ok());
  EXPECT_EQ(c.peer->writes(), writesBefore);
  EXPECT_FALSE(c.client->closed());
}

TEST(BatchTest, FailedWriteAnswersEveryCallbackAndClosesTheClient) {
  Connected c = connect([](ScriptedPeer&, const Request&) {});
  c.peer->close();  // the transport refuses further writes
  std::vector<std::promise<std::string>> got(2);
  std::vector<Client::Callback> callbacks;
  for (int i = 0; i < 2; i++) {
    callbacks.push_back([&got, i](Result<Reply> r) { got[i].set_value(r ? "ok" : r.error()); });
  }
  EXPECT_TRUE(c.client->submitPackets(encodeStat(0, "/a") + encodeStat(0, "/b"), std::move(callbacks)).ok());
  for (auto& g : got) EXPECT_EQ(g.get_future().get(), "connection lost: channel closed");
  EXPECT_TRUE(c.client->closed());
}

TEST(TransferSizeTest, RequestSizesFollowTheServersLimits) {
  EXPECT_EQ(requestSizeFor(0, 0, 9), kMaxRequestSize);
  EXPECT_EQ(requestSizeFor(261120, 262144, 9), 229376u);     // OpenSSH: 224 KiB
  EXPECT_EQ(requestSizeFor(261120, 262144, 277), 229376u);
  EXPECT_EQ(requestSizeFor(100000, 0, 9), 98304u);           // whole chunks
  EXPECT_EQ(requestSizeFor(0, 70000, 277), 65536u);          // the packet limit counts the header
  EXPECT_EQ(requestSizeFor(20000, 0, 9), 20000u);            // below a chunk: the limit itself
  EXPECT_EQ(requestSizeFor(1u << 30, 1u << 30, 9), kMaxRequestSize);
  EXPECT_EQ(windowFor(229376), 18u);
  EXPECT_EQ(windowFor(kMaxRequestSize), 16u);
  EXPECT_EQ(windowFor(kChunkSize), kTransferWindow);
  EXPECT_EQ(windowFor(1), kTransferWindow);
  EXPECT_EQ(windowFor(229376, kUploadWindowBytes), 4u);
  EXPECT_EQ(windowFor(kChunkSize, kUploadWindowBytes), 32u);
  EXPECT_EQ(windowFor(kMaxRequestSize, 100), 1u);
}

TEST(TransferSizeTest, NoLimitsAnnouncedMeansChunkSizedRequests) {
  auto server = std::make_shared<FileServer>("");
  Connected c = connect([server](ScriptedPeer& p, const Request& r) { (*server)(p, r); });
  SFTPSession session(c.client);
  EXPECT_EQ(session.readRequestSize(), kChunkSize);
  EXPECT_EQ(session.writeRequestSize(), kChunkSize);
  EXPECT_EQ(session.readWindow(), kTransferWindow);
  EXPECT_EQ(session.writeWindow(), 32u);
  EXPECT_TRUE(server->log().empty());  // not even asked
}

// With the server's limits, requests are 224 KiB, and progress still comes
// once per 32 KiB chunk in both directions.
TEST(TransferSizeTest, LargeRequestsReportProgressPerChunk) {
  const std::string content = pattern(1'000'000);
  auto server = std::make_shared<FileServer>(content);
  server->answerLimits({262144, 261120, 261120, 100});
  Connected c = connect([server](ScriptedPeer& p, const Request& r) { (*server)(p, r); },
                        {{std::string(kLimitsExtension), "1"}});
  SFTPSession session(c.client);
  ASSERT_EQ(session.readRequestSize(), 229376u);
  ASSERT_EQ(session.writeRequestSize(), 229376u);
  EXPECT_EQ(session.readWindow(), 18u);
  EXPECT_EQ(session.writeWindow(), 4u);
  kelvor::testing::TempDir tmp;

  std::vector<int64_t> expected;
  for (int64_t k = kChunkSize; k < 1'000'000; k += kChunkSize) expected.push_back(k);
  expected.push_back(1'000'000);

  std::vector<int64_t> down;
  ASSERT_TRUE(session.Download("/f", tmp.sub("out"), [&](int64_t d, int64_t t) {
    EXPECT_EQ(t, 1'000'000);
    down.push_back(d);
  }).ok());
  EXPECT_EQ(readLocal(tmp.sub("out")), content);
  EXPECT_EQ(down, expected);
  for (const Seen& s : logOf(*server, 0)) {
    if (s.type == PacketType::Read) {
      EXPECT_LE(s.length, 229376u);
    }
  }

  server->clearLog();
  const std::string upContent = pattern(1'000'000, 2);
  std::ofstream(tmp.sub("in"), std::ios::binary) << upContent;
  std::vector<int64_t> up;
  ASSERT_TRUE(session.Upload(tmp.sub("in"), "/f", [&](int64_t d, int64_t) { up.push_back(d); }).ok());
  EXPECT_EQ(server->content(), upContent);
  EXPECT_EQ(up, expected);
  std::vector<uint32_t> writes;
  for (const Seen& s : server->log()) {
    if (s.type == PacketType::Write) writes.push_back(s.length);
  }
  EXPECT_EQ(writes, (std::vector<uint32_t>{229376, 229376, 229376, 229376, 1'000'000 - 4 * 229376}));
}

// A download costs three transport writes: OPEN with STAT, every READ with the
// one at the expected end that finds end of file, and CLOSE (not waited for).
TEST(RoundTripTest, DownloadSendsOpenWithStatAndProbesTheEndInTheSameBatch) {
  auto server = std::make_shared<FileServer>(pattern(100'000));
  Connected c = connect([server](ScriptedPeer& p, const Request& r) { (*server)(p, r); });
  SFTPSession session(c.client);
  kelvor::testing::TempDir tmp;
  ASSERT_TRUE(session.Download("/f", tmp.sub("out"), nullptr).ok());
  EXPECT_EQ(readLocal(tmp.sub("out")), server->content());
  EXPECT_EQ(logOf(*server, 8), (std::vector<Seen>{{PacketType::Open, 1},
                                                  {PacketType::Stat, 1},
                                                  {PacketType::Read, 2, 0, 32768},
                                                  {PacketType::Read, 2, 32768, 32768},
                                                  {PacketType::Read, 2, 65536, 32768},
                                                  {PacketType::Read, 2, 98304, 1696},
                                                  {PacketType::Read, 2, 100000, 32768},
                                                  {PacketType::Close, 3}}));
}

// CLOSE follows the last WRITE in the same transport write, before any write
// is confirmed: a server that confirms nothing until CLOSE still completes.
TEST(RoundTripTest, UploadSendsCloseBehindTheLastWrite) {
  auto server = std::make_shared<FileServer>("old");
  server->holdWritesUntilClose();
  Connected c = connect([server](ScriptedPeer& p, const Request& r) { (*server)(p, r); });
  SFTPSession session(c.client);
  kelvor::testing::TempDir tmp;
  const std::string content = pattern(100'000, 3);
  std::ofstream(tmp.sub("in"), std::ios::binary) << content;
  std::vector<int64_t> progress;
  ASSERT_TRUE(session.Upload(tmp.sub("in"), "/f", [&](int64_t d, int64_t) { progress.push_back(d); }).ok());
  EXPECT_EQ(server->content(), content);
  EXPECT_EQ(progress, (std::vector<int64_t>{32768, 65536, 98304, 100000}));
  // The target is looked at first, the data goes to a file of its own, and
  // that file is renamed over the target once closed.
  EXPECT_EQ(logOf(*server, 8), (std::vector<Seen>{{PacketType::Lstat, 1},
                                              {PacketType::Open, 2},
                                              {PacketType::Write, 3, 0, 32768},
                                              {PacketType::Write, 3, 32768, 32768},
                                              {PacketType::Write, 3, 65536, 32768},
                                              {PacketType::Write, 3, 98304, 1696},
                                              {PacketType::Close, 3},
                                              {PacketType::Rename, 4}}));
}

TEST(RoundTripTest, DownloadFollowsAFileThatGrewOrShrank) {
  for (uint64_t reported : {50'000u, 200'000u, 0u}) {
    const std::string content = pattern(120'000, 4);
    auto server = std::make_shared<FileServer>(content);
    server->reportSize(reported);
    Connected c = connect([server](ScriptedPeer& p, const Request& r) { (*server)(p, r); });
    SFTPSession session(c.client);
    kelvor::testing::TempDir tmp;
    std::vector<int64_t> progress;
    ASSERT_TRUE(session.Download("/f", tmp.sub("out"), [&](int64_t d, int64_t t) {
      EXPECT_EQ(t, static_cast<int64_t>(reported));
      progress.push_back(d);
    }).ok()) << reported;
    EXPECT_EQ(readLocal(tmp.sub("out")), content) << reported;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 120'000) << reported;
    for (std::size_t i = 1; i < progress.size(); i++) EXPECT_LT(progress[i - 1], progress[i]) << reported;
  }
}

TEST(RoundTripTest, WriteFileClosesBehindItsWrites) {
  auto server = std::make_shared<FileServer>("");
  server->holdWritesUntilClose();
  Connected c = connect([server](ScriptedPeer& p, const Request& r) { (*server)(p, r); });
  SFTPSession session(c.client);
  ASSERT_TRUE(session.WriteFile("/f", "hello").ok());
  EXPECT_EQ(server->content(), "hello");
  EXPECT_EQ(logOf(*server, 5), (std::vector<Seen>{{PacketType::Lstat, 1},
                                                  {PacketType::Open, 2},
                                                  {PacketType::Write, 3, 0, 5},
                                                  {PacketType::Close, 3},
                                                  {PacketType::Rename, 4}}));
}

TEST(RoundTripTest, ReadFileSendsStatWithOpen) {
  auto server = std::make_shared<FileServer>("text");
  Connected c = connect([server](ScriptedPeer& p, const Request& r) { (*server)(p, r); });
  SFTPSession session(c.client);
  Result<std::string> text = session.ReadFile("/f");
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(text.value(), "text");
  std::vector<Seen> log = logOf(*server, 5);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], (Seen{PacketType::Stat, 1}));
  EXPECT_EQ(log[1], (Seen{PacketType::Open, 1}));
}

// READDIRs in flight are answered newest first; the listing keeps the
// server's order all the same.
TEST(ListingTest, PipelinedReaddirKeepsTheServersOrder) {
  struct State {
    std::vector<std::string> held;
    std::size_t next = 0;
    std::size_t mostHeld = 0;
  };
  auto st = std::make_shared<State>();
  const std::size_t total = 100, perReply = 7;
  Connected c = connect([st](ScriptedPeer& p, const Request& req) {
    PacketReader r(req.body);
    uint8_t type;
    uint32_t id;
    r.u8(type);
    r.u32(id);
    if (req.type == PacketType::Opendir) {
      p.send(encodeHandle(id, "d"));
      return;
    }
    if (req.type != PacketType::Readdir) {
      p.send(encodeStatus(id, StatusCode::Ok, ""));
      return;
    }
    if (st->next >= total) {
      st->held.push_back(encodeStatus(id, StatusCode::Eof, ""));
    } else {
      std::vector<NameEntry> names;
      for (std::size_t i = 0; i < perReply && st->next < total; i++, st->next++) {
        NameEntry e;
        e.filename = "f" + std::to_string(st->next);
        e.longname = e.filename;
        names.push_back(e);
      }
      st->held.push_back(encodeName(id, names));
    }
    st->mostHeld = std::max(st->mostHeld, st->held.size());
    if (st->held.size() == p.clientInFlight()) {
      for (auto it = st->held.rbegin(); it != st->held.rend(); ++it) p.send(*it);
      st->held.clear();
    }
  });
  SFTPSession session(c.client);
  Result<std::vector<FileEntry>> list = session.ListDir("/d");
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list.value().size(), total);
  for (std::size_t i = 0; i < total; i++) EXPECT_EQ(list.value()[i].name, "f" + std::to_string(i));
  EXPECT_EQ(st->mostHeld, kReaddirWindow);
}

TEST(ChunkProgressTest, OneCallPerChunkWhateverThePieces) {
  std::vector<std::pair<int64_t, int64_t>> calls;
  std::function<void(int64_t, int64_t)> fn = [&](int64_t d, int64_t t) { calls.emplace_back(d, t); };
  {
    detail::ChunkProgress p(fn, 140'005, 32768);
    for (int64_t n : {10'000, 30'000, 100'000, 5}) p.add(n);
    p.finish();
  }
  EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{
                       {32768, 140005}, {65536, 140005}, {98304, 140005}, {131072, 140005}, {140005, 140005}}));
  calls.clear();
  {
    detail::ChunkProgress p(fn, 100, 32768);  // the file shrank to 50 bytes
    p.add(50);
    EXPECT_TRUE(calls.empty());
    p.finish();
  }
  EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{{50, 100}}));
  calls.clear();
  {
    detail::ChunkProgress p(fn, 0, 32768);  // nothing to copy: no call at all
    p.finish();
  }
  EXPECT_TRUE(calls.empty());
  std::function<void(int64_t, int64_t)> none;
  detail::ChunkProgress quiet(none, 10, 4);
  quiet.add(10);  // no callback: nothing happens
  quiet.finish();
}

}  // namespace
}  // namespace kelvor::sftp

namespace kelvor::sftp {
namespace {

// Feeds the pacer the answers of a link of `rate` bytes/s and a round trip of
// `rtt` for `seconds`: each answer the size the pacer asks for (at most
// 256 KiB), sent a round trip plus its own time on the wire before it came.
// Answers its target at the end.
// `takenIn` is when the receiving side takes an answer in that came at a
// time (by default at once).
using Clock = detail::Pacer::Clock;
template <class P>
void feed(P& p, double rate, std::chrono::microseconds rtt, double seconds,
          const std::function<Clock::time_point(Clock::time_point)>& takenIn = nullptr) {
  static Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);  // one clock for every call
  for (double t = 0; t < seconds;) {
    const uint32_t piece = p.request(256 * 1024);
    const auto wire = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(piece / rate));
    now += wire;
    p.answered(piece, now - rtt - wire, takenIn ? takenIn(now) : now);
    t += std::chrono::duration<double>(wire).count();
  }
}
std::size_t paceAt(detail::Pacer& p, double rate, std::chrono::microseconds rtt, double seconds) {
  feed(p, rate, rtt, seconds);
  return p.target();
}

// What a transfer keeps in flight follows the link: the most on a long fast
// link; on a slow one a round trip's worth plus a request and a few
// milliseconds of queue, in small requests; neither below the floor nor
// above the cap.
TEST(PacerTest, InFlightFollowsTheLink) {
  struct Case {
    const char* link;
    double rate;  // bytes/s the answers come at
    int rttUs;
    std::size_t low, high;  // where the target ends
    uint32_t request;       // the request size it ends with
    double seconds = 2;     // of answers
  };
  const std::size_t cap = kDownloadPaceCapBytes;
  const uint32_t full = 256 * 1024;
  const Case cases[] = {
      // Under a millisecond the server's processing is what requests cover.
      {"loopback", 1e9, 300, kTransferWindowBytes, kTransferWindowBytes, full},
      {"100 ms, fast", 400e6, 100000, cap, cap, full},
      // 100 Mbit/s, 40 ms: 500 kB on the line (533 kB with a request's own
      // time on the wire), a 32 KiB request and 2 ms of queue (25 kB); one
      // measurement in eight probes for 10 % more.
      {"100 Mbit/s, 40 ms", 12.5e6, 40000, 570'000, 660'000, 32 * 1024},
      {"1 Gbit/s, 20 ms", 125e6, 20000, 3'300'000, 4'400'000, 249856},
      // A 256 KiB answer takes a quarter second here: a few of them to learn that.
      {"slow and short", 1e6, 1000, detail::Pacer::kPaceFloorBytes, detail::Pacer::kPaceFloorBytes, 32 * 1024, 10},
  };
  for (const Case& c : cases) {
    detail::Pacer p(kTransferWindowBytes, cap);
    const std::size_t t = paceAt(p, c.rate, std::chrono::microseconds(c.rttUs), c.seconds);
    EXPECT_GE(t, c.low) << c.link;
    EXPECT_LE(t, c.high) << c.link;
    EXPECT_EQ(p.request(full), c.request) << c.link;
  }
}

// While what is in flight limits the rate, start-up doubles it each round
// trip: a long fast link is full within a few round trips, not dozens.
TEST(PacerTest, StartUpDoublesUntilTheLinkIsFull) {
  detail::Pacer p(detail::Pacer::kPaceFloorBytes, kDownloadPaceCapBytes);
  using C = detail::Pacer::Clock;
  const auto rtt = std::chrono::milliseconds(50);
  const std::size_t piece = 256 * 1024;
  C::time_point now = C::time_point{} + std::chrono::hours(2);
  const C::time_point start = now;
  // A link with no limit of its own: answers come at what is in flight per
  // round trip, each a round trip after it was sent.
  while (p.target() < kDownloadPaceCapBytes && now - start < std::chrono::seconds(2)) {
    now += std::chrono::duration_cast<C::duration>(rtt * (static_cast<double>(piece) / static_cast<double>(p.target())));
    p.answered(piece, now - rtt, now);
  }
  EXPECT_EQ(p.target(), kDownloadPaceCapBytes);
  // 256 KiB to 8 MiB is five doublings, a measurement (a round trip) each.
  EXPECT_LE(now - start, rtt * 8);
}

// What the server takes (uploads) keeps a margin above the link's
// bandwidth-delay product, in whole requests: there the server's window is
// what limits, and more in flight keeps it in use.
TEST(PacerTest, UploadsKeepAMarginInWholeRequests) {
  detail::Pacer p(kUploadWindowBytes, kUploadPaceCapBytes, detail::Pacer::Style::Margin);
  const uint32_t full = 256 * 1024;
  // 100 Mbit/s, 40 ms: each 256 KiB answer also spends 21 ms on the wire,
  // so 12.5e6 × (1.5 × 0.061 + 0.01) ≈ 1.27 MB.
  const std::size_t t = paceAt(p, 12.5e6, std::chrono::microseconds(40000), 4.0);
  EXPECT_GE(t, 1'200'000u);
  EXPECT_LE(t, 1'350'000u);
  EXPECT_EQ(p.request(full), full);
}

// Before any answer a download keeps the first flight in flight (an
// upload its initial amount); after a short dip in the rate, the amount in
// flight stays where it was.
TEST(PacerTest, StartsAtTheFirstFlightAndRidesOutADip) {
  EXPECT_EQ(detail::Pacer(kUploadWindowBytes, kUploadPaceCapBytes, detail::Pacer::Style::Margin).target(),
            kUploadWindowBytes);
  detail::Pacer p(kTransferWindowBytes, kDownloadPaceCapBytes);
  EXPECT_EQ(p.target(), detail::Pacer::kFirstFlight);
  const std::size_t fast = paceAt(p, 400e6, std::chrono::microseconds(20000), 1.0);
  EXPECT_EQ(fast, kDownloadPaceCapBytes);
  // One round trip's worth of slow answers does not undo it.
  EXPECT_EQ(paceAt(p, 5e6, std::chrono::microseconds(20000), 0.03), kDownloadPaceCapBytes);
}

// Answers the receiving side takes in late, in bursts (its thread was busy
// for 16 ms in every 33), measure the link's rate, not more: a burst counted
// from its middle would credit a measurement with answers from before it.
TEST(PacerTest, AnswersTakenInBurstsMeasureTheLinksRate) {
  detail::Pacer p(kTransferWindowBytes, kDownloadPaceCapBytes);
  const auto period = std::chrono::milliseconds(33), busy = std::chrono::milliseconds(16);
  feed(p, 12.5e6, std::chrono::microseconds(40000), 3.0, [&](Clock::time_point t) {
    const auto into = (t - Clock::time_point{}) % period;
    return into < busy ? t - into + busy : t;
  });
  EXPECT_LE(p.rate(), 12.5e6 * 1.05);
  EXPECT_GE(p.rate(), 12.5e6 * 0.95);
}

// Channels sharing a pacer each keep their share of its target in flight,
// shared among those at work: one alone has all of it (a download's first
// channel, before the others join), and a channel that has ended frees its
// share for the rest.
TEST(SharedPacerTest, ChannelsAtWorkShareTheTarget) {
  detail::SharedPacer shared(detail::Pacer(kTransferWindowBytes, kDownloadPaceCapBytes), 4);
  const std::size_t target = detail::Pacer::kFirstFlight;
  struct Case {
    int working;
    std::size_t inFlight;
    bool admitted;
  };
  const Case cases[] = {
      {1, target - 1, true}, {1, target, false},         {2, target / 2 - 1, true},
      {2, target / 2, false}, {4, target / 4 - 1, true}, {4, target / 4, false},
  };
  int working = 0;
  for (const Case& c : cases) {
    for (; working < c.working; working++) shared.join();
    for (; working > c.working; working--) shared.leave();
    EXPECT_EQ(shared.admits(c.inFlight), c.admitted) << c.working << " at work, " << c.inFlight << " in flight";
  }
  for (; working > 1; working--) shared.leave();
  EXPECT_TRUE(shared.admits(target / 2));
}

// More channels join where one is not enough (a long fast link, loopback, a
// fast LAN), not on a slow line, where they would only queue more ahead of a
// terminal's echo.
TEST(SharedPacerTest, MoreChannelsOnlyWhereTheLinkWantsThem) {
  struct Case {
    const char* link;
    double rate;
    int rttUs;
    bool more;
  };
  const Case cases[] = {
      {"loopback", 1e9, 300, true},
      {"100 ms, fast", 400e6, 100000, true},
      {"1 Gbit/s, 20 ms", 125e6, 20000, true},
      {"100 Mbit/s, 40 ms", 12.5e6, 40000, false},
      {"200 Mbit/s, 20 ms", 25e6, 20000, false},
  };
  for (const Case& c : cases) {
    detail::SharedPacer shared(detail::Pacer(kTransferWindowBytes, kDownloadPaceCapBytes), 4);
    EXPECT_FALSE(shared.wantsMore()) << c.link << ": before any answer";
    feed(shared, c.rate, std::chrono::microseconds(c.rttUs), 2.0);
    EXPECT_EQ(shared.wantsMore(), c.more) << c.link;
    if (c.more) {
      EXPECT_TRUE(shared.awaitMore()) << c.link;
    }
    shared.over();
    EXPECT_FALSE(shared.awaitMore()) << c.link << ": over";
  }
}

}  // namespace
}  // namespace kelvor::sftp

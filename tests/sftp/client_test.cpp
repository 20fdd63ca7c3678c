// The multiplexer and the pipelined transfers against a scripted peer: replies
// out of order, short reads, broken packets, a stream that ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "sftp/client.h"
#include "sftp/scripted_peer.h"
#include "sftp/session.h"
#include "support/temp_dir.h"

namespace kelvor::sftp {
namespace {

using testing::connect;
using testing::Connected;
using testing::pattern;
using testing::readLocal;
using testing::Request;
using testing::ScriptedPeer;

// A one-file server that holds READ and WRITE replies until the client waits
// for all of them, then answers them newest first; every third read is short.
class ReorderingFileServer {
 public:
  explicit ReorderingFileServer(std::string content) : content_(std::move(content)) {}

  void operator()(ScriptedPeer& peer, const Request& req) {
    PacketReader r(req.body);
    uint8_t type;
    uint32_t id;
    r.u8(type);
    r.u32(id);
    switch (req.type) {
      case PacketType::Open: {
        std::string path;
        uint32_t flags = 0;
        r.str(path);
        r.u32(flags);
        // Without this, an upload shorter than the old content would keep the old tail.
        if (flags & open_flag::kTruncate) content_.clear();
        peer.send(encodeHandle(id, "h1"));
        return;
      }
      case PacketType::Fstat:
      case PacketType::Stat: {
        Attrs a;
        a.flags = attr::kSize;
        a.size = content_.size();
        peer.send(encodeAttrsReply(id, a));
        return;
      }
      case PacketType::Read: {
        std::string handle;
        uint64_t off = 0;
        uint32_t len = 0;
        r.str(handle);
        r.u64(off);
        r.u32(len);
        // Reads at or past the end count too, so which data reply comes out short depends on every
        // read before it.
        reads_++;
        if (off >= content_.size()) {
          held_.push_back(encodeStatus(id, StatusCode::Eof, "End of file"));
        } else {
          std::size_t n = std::min<std::size_t>(len, content_.size() - off);
          // A 32768-byte read is answered with 16384 bytes, so the client has to ask again for the
          // rest. A one-byte reply is left whole, because half of it would be an empty DATA.
          if (reads_ % 3 == 0 && n > 1) n /= 2;
          held_.push_back(encodeData(id, content_.substr(off, n)));
        }
        break;
      }
      case PacketType::Write: {
        std::string handle, data;
        uint64_t off = 0;
        r.str(handle);
        r.u64(off);
        r.str(data);
        // A write may land beyond the current end when blocks arrive out of order.
        // std::string::replace throws if the offset is past the end, so the string grows first and
        // the gap is filled by a later write.
        if (content_.size() < off + data.size()) content_.resize(off + data.size());
        content_.replace(off, data.size(), data);
        held_.push_back(encodeStatus(id, StatusCode::Ok, ""));
        break;
      }
      default:
        peer.send(encodeStatus(id, StatusCode::Ok, ""));
        break;
    }
    // Once every request in flight has its reply held here, the client can make no progress
    // without an answer, so the batch goes out. Waiting for a fixed number instead would hang as
    // soon as fewer requests were outstanding.
    if (!held_.empty() && held_.size() == peer.clientInFlight()) {
      // A batch of one has no order to reverse, so it is not counted. The tests require a count
      // above zero to prove that reordering really took place.
      if (held_.size() > 1) reordered_++;
      for (auto it = held_.rbegin(); it != held_.rend(); ++it) peer.send(*it);
      held_.clear();
    }
  }

  const std::string& content() const { return content_; }
  int reorderedBatches() const { return reordered_; }

 private:
  std::string content_;
  std::vector<std::string> held_;
  int reads_ = 0;
  int reordered_ = 0;
};

TEST(ClientTest, DownloadReassemblesRepliesOutOfOrderAndShortReads) {
  const std::string content = pattern(1'000'000);
  auto server = std::make_shared<ReorderingFileServer>(content);
  // The handler shares ownership of the server, so the test can still read its counters and
  // content after the transfer.
  Connected c = connect([server](ScriptedPeer& p, const Request& r) { (*server)(p, r); });
  SFTPSession session(c.client);
  kelvor::testing::TempDir tmp;
  std::vector<int64_t> done;
  Status st = session.Download("/f", tmp.sub("out"), [&](int64_t d, int64_t total) {
    EXPECT_EQ(total, 1'000'000);
    done.push_back(d);
  });
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_EQ(readLocal(tmp.sub("out")), content);
  EXPECT_GT(server->reorderedBatches(), 0);
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.back(), 1'000'000);
  // Progress must grow strictly: a repeated or falling value would mean that replies were reported
  // in the order they arrived or counted twice.
  for (std::size_t i = 1; i < done.size(); i++) EXPECT_LT(done[i - 1], done[i]);
}

TEST(ClientTest, UploadReportsProgressInOrderWhenAcksArriveReversed) {
  kelvor::testing::TempDir tmp;
  const std::string content = pattern(100'000);
  std::ofstream(tmp.sub("in"), std::ios::binary) << content;
  auto server = std::make_shared<ReorderingFileServer>("old content");
  Connected c = connect([server](ScriptedPeer& p, const Request& r) { (*server)(p, r); });
  SFTPSession session(c.client);
  std::vector<std::pair<int64_t, int64_t>> calls;
  Status st = session.Upload(tmp.sub("in"), "/f", [&](int64_t d, int64_t t) { calls.emplace_back(d, t); });
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_EQ(server->content(), content);
  EXPECT_GT(server->reorderedBatches(), 0);
  // 100000 bytes make three full blocks of 32768 and a last one of 1696. The acknowledgements come
  // newest first, yet the running totals must still appear in file order.
  EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{
                       {32768, 100000}, {65536, 100000}, {98304, 100000}, {100000, 100000}}));
}

// Many threads with requests in flight at once each get their own reply,
// although the peer answers in a shuffled order.
TEST(ClientTest, ConcurrentCallsGetTheirOwnReplies) {
  // Declared before the connection because the handler captures both by reference; locals are
  // destroyed in reverse order, so these outlive it.
  std::vector<std::pair<uint32_t, std::string>> held;
  std::mt19937 rng(7);
  Connected c = connect([&](ScriptedPeer& p, const Request& req) {
    PacketReader r(req.body);
    uint8_t type;
    uint32_t id;
    std::string path;
    r.u8(type);
    r.u32(id);
    r.str(path);
    held.emplace_back(id, path);
    // Eight threads each wait for one call at a time, so at most eight requests are held and the
    // second condition is what releases them. It also lets the last few requests finish when some
    // threads are already done.
    if (held.size() >= 16 || held.size() == p.clientInFlight()) {
      std::shuffle(held.begin(), held.end(), rng);
      for (auto& [hid, hpath] : held) {
        Attrs a;
        a.flags = attr::kSize;
        // The number in the path comes back as the file size, which lets a caller recognise its
        // own reply: "/3005" is answered with size 3005.
        a.size = std::stoull(hpath.substr(1));
        p.send(encodeAttrsReply(hid, a));
      }
      held.clear();
    }
  });
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; i++) {
        // Unique for every call, since i stays below 200: thread 3 asks for 3000 to 3199, thread 4
        // starts at 4000. A reply delivered to the wrong caller therefore always shows up as a
        // different size.
        uint64_t want = static_cast<uint64_t>(t) * 1000 + i;
        Result<Reply> r = c.client->call([&](uint32_t id) { return encodeStat(id, "/" + std::to_string(want)); });
        if (!r || r.value().attrs.size != want) wrong++;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(c.client->inFlight(), 0u);
}

// A length out of range leaves no way to find the next packet, so the whole stream is given up:
// requests in flight, the one that triggered it and later ones all fail with the same error.
TEST(ClientTest, OversizedPacketFailsEveryRequestAndClosesTheChannel) {
  Connected c = connect([](ScriptedPeer& p, const Request& req) {
    PacketReader r(req.body);
    uint8_t type;
    uint32_t id;
    std::string path;
    r.u8(type);
    r.u32(id);
    r.str(path);
    if (path == "/b") {
      // The bytes are 0x7fffffff, or 2147483647, the number quoted in the expected error. None of
      // them is zero, so the plain literal is not cut short.
      std::string hdr = "\x7f\xff\xff\xff";  // two gigabytes announced
      p.send(hdr + "garbage");
    }
  });
  // Runs on its own thread because the peer never answers "/a"; the call returns only when the
  // stream breaks.
  auto first = std::async(std::launch::async, [&] { return c.client->call([](uint32_t id) { return encodeStat(id, "/a"); }); });
  // Whether "/a" is still in flight or not yet sent when "/b" breaks the
  // stream, it fails with the same reason.
  Result<Reply> second = c.client->call([](uint32_t id) { return encodeStat(id, "/b"); });
  Result<Reply> r1 = first.get();
  ASSERT_FALSE(r1.ok());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "protocol error: malformed packet: length 2147483647 out of range");
  EXPECT_EQ(r1.error(), second.error());
  EXPECT_TRUE(c.client->closed());
  EXPECT_TRUE(c.peer->closedByClient());
  Result<Reply> later = c.client->call([](uint32_t id) { return encodeStat(id, "/c"); });
  EXPECT_EQ(later.error(), second.error());
}

// Here the frame is whole and only its content is wrong, so the reader still knows where the next
// packet starts. One request fails and the same client can go on to open "/x".
TEST(ClientTest, MalformedReplyFailsOnlyItsRequest) {
  Connected c = connect([](ScriptedPeer& p, const Request& req) {
    if (req.type == PacketType::Opendir) {
      // A whole frame whose HANDLE claims 100 bytes but carries 2.
      PacketWriter w(PacketType::Handle);
      w.u32(req.id).u32(100).u8('a').u8('b');
      p.send(w.finish());
      // A reply to a request nobody made is dropped.
      p.send(encodeHandle(req.id + 1000, "stray"));
    } else {
      p.send(encodeHandle(req.id, "fine"));
    }
  });
  Result<Reply> bad = c.client->call([](uint32_t id) { return encodeOpendir(id, "/"); });
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "malformed packet: truncated HANDLE");
  Result<Reply> good = c.client->call([](uint32_t id) { return encodeOpen(id, "/x", open_flag::kRead, {}); });
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(good.value().handle, "fine");
  EXPECT_FALSE(c.client->closed());
}

// The peer ends the stream instead of replying. The waiting call must return with the peer's
// reason, and no request may be left in the table afterwards.
TEST(ClientTest, EndOfStreamFailsRequestsInFlight) {
  Connected c = connect([](ScriptedPeer& p, const Request& req) {
    if (req.type == PacketType::Stat) p.end("server went away");
  });
  Result<Reply> r = c.client->call([](uint32_t id) { return encodeStat(id, "/a"); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "connection lost: server went away");
  EXPECT_TRUE(c.client->closed());
  EXPECT_EQ(c.client->inFlight(), 0u);
}

TEST(ClientTest, HandshakeRejectsOtherVersionsAndSilence) {
  struct Case {
    uint32_t version;  // 0: the peer never answers INIT
    std::string error;
  };
  for (const Case& k : {Case{2, "unsupported SFTP version 2"}, Case{6, "unsupported SFTP version 6"},
                        Case{0, "no answer from the server"}}) {
    std::shared_ptr<ScriptedPeer> peer;
    auto client = std::make_shared<Client>();
    peer = std::make_shared<ScriptedPeer>(client, [](ScriptedPeer&, const Request&) {}, k.version);
    // The silent peer is given up after this limit, so it also bounds how long that case takes. A
    // version mismatch is found from the peer's answer.
    Status st = client->start(peer, std::chrono::milliseconds(200));
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), k.error);
    EXPECT_TRUE(client->closed());
    EXPECT_TRUE(peer->closedByClient());
    peer->stop();
  }
}

// The opener fails before there is any channel, so no handshake takes place; its error comes back
// behind a fixed prefix.
TEST(ClientTest, NewSFTPSessionWrapsOpenFailures) {
  auto s = NewSFTPSession([](std::shared_ptr<Client>) -> Result<std::shared_ptr<ByteChannel>> {
    return Error{"subsystem request failed"};
  });
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "failed to open SFTP session: subsystem request failed");
}

}  // namespace
}  // namespace kelvor::sftp

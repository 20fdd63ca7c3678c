#include "sftp/client.h"

#include <future>
#include <utility>

#include "common/log.h"

namespace kelvor::sftp {

Client::~Client() { close("session closed"); }

Status Client::start(std::shared_ptr<ByteChannel> channel, std::chrono::milliseconds timeout) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (closed_) return Error{closeReason_};
    if (channel_) return Error{"session already started"};
    // Held from here until the client is destroyed; see fail().
    channel_ = channel;
  }
  if (Status st = channel->write(encodeInit(kProtocolVersion)); !st) {
    close(st.error());
    return st;
  }
  std::unique_lock<std::mutex> lk(mu_);
  if (!versionCv_.wait_for(lk, timeout, [&] { return started_ || finished_; })) {
    lk.unlock();
    close("no answer from the server");
    return Error{"no answer from the server"};
  }
  if (closed_) return Error{closeReason_};
  return {};
}

Status Client::submit(const Encoder& encode, Callback done) {
  std::shared_ptr<ByteChannel> ch;
  uint32_t id = 0;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (closed_) return Error{closeReason_};
    if (!started_) return Error{"session not started"};
    id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    pending_.emplace(id, std::move(done));
    ch = channel_;
  }
  Status st = ch->write(encode(id));
  if (!st) {
    {
      std::lock_guard<std::mutex> lk(mu_);
      // If the client closed meanwhile, `done` has already been answered with
      // the reason; report success so that the caller waits for that answer.
      if (pending_.erase(id) == 0) return {};
      if (closed_) return Error{closeReason_};
    }
    // Part of a packet may have gone out: the stream's framing is lost.
    const std::string reason = "connection lost: " + st.error();
    fail(reason, true);
    return Error{reason};
  }
  return st;
}

Status Client::submitPackets(std::string packets, std::vector<Callback> callbacks) {
  auto u32at = [&](std::size_t pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(packets.data() + pos);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
  };
  // Where each packet's id sits: after its length and type.
  std::vector<std::size_t> idAt;
  idAt.reserve(callbacks.size());
  for (std::size_t pos = 0; pos < packets.size();) {
    if (packets.size() - pos < 9) return Error{"malformed request batch"};
    const uint32_t len = u32at(pos);
    if (len < 5 || packets.size() - pos - 4 < len) return Error{"malformed request batch"};
    idAt.push_back(pos + 5);
    pos += 4 + std::size_t{len};
  }
  if (idAt.size() != callbacks.size()) return Error{"malformed request batch"};
  if (idAt.empty()) return {};
  std::shared_ptr<ByteChannel> ch;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (closed_) return Error{closeReason_};
    if (!started_) return Error{"session not started"};
    for (std::size_t i = 0; i < idAt.size(); i++) {
      const uint32_t id = nextId_++;
      if (nextId_ == 0) nextId_ = 1;
      pending_.emplace(id, std::move(callbacks[i]));
      char* p = packets.data() + idAt[i];
      p[0] = static_cast<char>(id >> 24);
      p[1] = static_cast<char>(id >> 16);
      p[2] = static_cast<char>(id >> 8);
      p[3] = static_cast<char>(id);
    }
    ch = channel_;
  }
  Status st = ch->write(std::move(packets));
  // Some packets may have gone out and been answered already: the client
  // closes and answers the rest with the reason, like every other request.
  if (!st) fail("connection lost: " + st.error(), true);
  return {};
}

Result<Reply> Client::call(const Encoder& encode) {
  auto promise = std::make_shared<std::promise<Result<Reply>>>();
  auto future = promise->get_future();
  Status st = submit(encode, [promise](Result<Reply> r) { promise->set_value(std::move(r)); });
  if (!st) return std::move(st).takeError();
  return future.get();
}

void Client::close(const std::string& reason) { fail(reason, true); }

bool Client::closed() const {
  std::lock_guard<std::mutex> lk(mu_);
  return closed_;
}

std::vector<ExtensionPair> Client::extensions() const {
  std::lock_guard<std::mutex> lk(mu_);
  return extensions_;
}

std::size_t Client::inFlight() const {
  std::lock_guard<std::mutex> lk(mu_);
  return pending_.size();
}

void Client::onData(std::string_view bytes) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (closed_) return;
  }
  Status st = frames_.feed(bytes, [this](std::string_view body) { handlePacket(body); });
  if (!st) {
    logLine("sftp", "closing the session: " + st.error());
    fail("protocol error: " + st.error(), true);
  }
}

void Client::onClosed(const std::string& reason) {
  fail(reason.empty() ? std::string("connection lost") : "connection lost: " + reason, false);
}

void Client::handlePacket(std::string_view body) {
  bool versionExpected = false;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (closed_) return;
    versionExpected = !started_;
  }
  if (versionExpected) {
    Result<VersionInfo> v = decodeVersion(body);
    if (!v) {
      fail("protocol error: " + v.error(), true);
      return;
    }
    if (v.value().version != kProtocolVersion) {
      fail("unsupported SFTP version " + std::to_string(v.value().version), true);
      return;
    }
    std::lock_guard<std::mutex> lk(mu_);
    extensions_ = std::move(v.value().extensions);
    started_ = true;
    versionCv_.notify_all();
    return;
  }
  uint32_t id = 0;
  if (!peekReplyId(body, id)) {
    fail("protocol error: malformed packet: not a reply", true);
    return;
  }
  Callback cb;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = pending_.find(id);
    if (it == pending_.end()) {
      logLine("sftp", "dropping a reply to unknown request " + std::to_string(id));
      return;
    }
    cb = std::move(it->second);
    pending_.erase(it);
  }
  // A malformed body still belongs to its request: the framing is intact, so
  // only that request fails.
  cb(decodeReply(body));
}

void Client::fail(const std::string& reason, bool closeChannel) {
  std::shared_ptr<ByteChannel> ch;
  std::unordered_map<uint32_t, Callback> pending;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (closed_) return;
    closed_ = true;
    closeReason_ = reason;
    // The channel object stays with the client until it is destroyed, so that
    // its last owner is never the transport's own thread.
    ch = channel_;
    pending.swap(pending_);
  }
  if (ch && closeChannel) ch->close();
  for (auto& [id, cb] : pending) cb(Error{reason});
  std::lock_guard<std::mutex> lk(mu_);
  finished_ = true;
  versionCv_.notify_all();
}

}  // namespace kelvor::sftp

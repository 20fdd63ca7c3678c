// One fuzz input run through every reader of server bytes: the reply and
// VERSION decoders, the framer, and a live client with requests in flight.
// Shared by the libFuzzer target and its GoogleTest smoke test.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "sftp/client.h"
#include "sftp/packet.h"

namespace kelvor::sftp::fuzz {

// Swallows what the client sends.
class NullChannel : public ByteChannel {
 public:
  Status write(std::string) override { return {}; }
  void close() override {}
};

// Requests answered (by a reply or by the close) for the input; always equals
// the number of requests sent when the client behaves.
inline int runInput(std::string_view data) {
  (void)decodeReply(data);
  (void)decodeVersion(data);
  FrameReader frames;
  (void)frames.feed(data, [](std::string_view body) { (void)decodeReply(body); });

  auto client = std::make_shared<Client>();
  client->onData(encodeVersion(kProtocolVersion, {}));
  if (!client->start(std::make_shared<NullChannel>(), std::chrono::seconds(5))) return -1;
  auto answered = std::make_shared<std::atomic<int>>(0);
  int sent = 0;
  for (uint32_t i = 0; i < 4; i++) {
    Status st = client->submit([](uint32_t id) { return encodeStat(id, "/"); },
                               [answered](Result<Reply>) { (*answered)++; });
    if (st) sent++;
  }
  // Split once so that packets also straddle two deliveries.
  const std::size_t half = data.size() / 2;
  client->onData(data.substr(0, half));
  client->onData(data.substr(half));
  client->close("fuzz input done");
  return answered->load() == sent ? sent : -2;
}

}  // namespace kelvor::sftp::fuzz

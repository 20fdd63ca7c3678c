/*
 * Carries SFTP over SSH: an opener starts an "sftp" subsystem channel, feeds its output and its
 * end to the client, and returns an adapter for writing and closing.
 */
#include "sftp/ssh_transport.h"

#include <string_view>
#include <utility>

namespace kelvor::sftp {
namespace {

class SubsystemChannel : public ByteChannel {
 public:
  explicit SubsystemChannel(std::shared_ptr<ssh::Channel> ch) : ch_(std::move(ch)) {}
  Status write(std::string bytes) override { return ch_->write(std::move(bytes)); }
  void close() override { ch_->close(); }

 private:
  std::shared_ptr<ssh::Channel> ch_;
};

}  // namespace

ChannelOpener subsystemOpener(std::shared_ptr<ssh::Connection> connection) {
  return [connection](std::shared_ptr<Client> c) -> Result<std::shared_ptr<ByteChannel>> {
    // Weak, so the callbacks don't keep the client alive; bytes arriving after it is gone are
    // dropped.
    std::weak_ptr<Client> weak = c;
    ssh::ChannelCallbacks cb;
    cb.receiveWindow = kSftpReceiveWindow;
    cb.onData = [weak](std::string_view bytes, bool isStderr) {
      // Stderr text is no part of the packet stream and would break its framing.
      if (isStderr) return;
      if (auto cl = weak.lock()) cl->onData(bytes);
    };
    cb.onClose = [weak](int) {
      if (auto cl = weak.lock()) cl->onClosed("the SFTP channel was closed");
    };
    auto ch = connection->openSubsystem("sftp", std::move(cb));
    if (!ch) return std::move(ch).takeError();
    return std::shared_ptr<ByteChannel>(std::make_shared<SubsystemChannel>(std::move(ch).value()));
  };
}

Result<std::unique_ptr<SFTPSession>> openSession(std::shared_ptr<ssh::Connection> connection) {
  auto s = NewSFTPSession(subsystemOpener(connection));
  // The session keeps this opener, and with it a share of the connection, for later channels.
  if (s) s.value()->allowMoreChannels(subsystemOpener(std::move(connection)));
  return s;
}

}  // namespace kelvor::sftp

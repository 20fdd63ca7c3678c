// Large transfers over further connections to the same host.
#include <sys/stat.h>

#include <cstdint>

#include "app/app.h"
#include "sftp/packet.h"
#include "sftp/ssh_transport.h"

namespace kelvor::app {

void App::spreadTransfer(const std::string& hostId, const std::shared_ptr<sftp::SFTPSession>& sftp,
                         const std::function<int64_t()>& size) {
  auto s = findSession(hostId);
  if (!s || !s->extras) return;
  // Read at every transfer, so that a change applies to the next one.
  std::size_t n = transferConnectionsOf(settings_->get("sftp_connections"));
  // Through a jump host every further login would be one more channel of the
  // jump host's one connection: the channels stay on this one.
  if (s->tunnel) n = 1;
  // Dialled only for a transfer that will open further channels, and with no
  // lock held: a slow server holds up this transfer alone.
  if (n > 1 && !s->extras->settled(n - 1) && sftp->channelsFor(INT64_MAX) > 1 && sftp->channelsFor(size()) > 1) {
    std::string where = "host " + hostId;
    if (auto h = hosts_->get(hostId)) {
      where = h.value().host + ":" + std::to_string(h.value().port == 0 ? 22 : h.value().port);
    }
    s->extras->ensure(n - 1, [this, hostId] { return dialAgain(hostId); }, where);
  }
  std::lock_guard<std::mutex> lock(s->spreadMu);
  const bool same = !s->spreadFor.owner_before(sftp) && !sftp.owner_before(s->spreadFor);
  // A fresh SFTP session starts on its own connection alone.
  const std::size_t current = same ? s->spreadCount : 1;
  if (current == n) return;
  // The further channels already open were made for the old count: let
  // them go (a transfer using them keeps them until it ends).
  sftp->allowMoreChannels(n == 1 ? sftp::subsystemOpener(s->client) : s->extras->opener(n - 1));
  s->spreadFor = sftp;
  s->spreadCount = n;
}

int64_t localFileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

int64_t remoteFileSize(sftp::SFTPSession& s, const std::string& path) {
  Result<sftp::Reply> r = s.client().call([&](uint32_t id) { return sftp::encodeStat(id, path); });
  if (!r || r.value().type != sftp::PacketType::Attrs) return 0;
  return static_cast<int64_t>(r.value().attrs.size);
}

App::ExtraConnectionCount App::extraConnections(const std::string& hostId) {
  auto s = findSession(hostId);
  if (!s || !s->extras) return {};
  return {s->extras->liveConnections(), s->extras->channelsOnExtras()};
}

}  // namespace kelvor::app

// Remote file methods over the host's one SFTP session.
#include "app/app.h"
#include "app/bind_util.h"
#include "sftp/ssh_transport.h"

namespace kelvor::app {

using bridge::Args;
using bridge::json;

Result<std::shared_ptr<sftp::SFTPSession>> App::ensureSFTP(const std::string& hostId) {
  auto s = findSession(hostId);
  if (!s) return Error{"not connected to host " + hostId};
  if (!s->client) return Error{"the local connection has no SSH session"};
  // Opening under sftpMu makes two first calls share one session, and orders
  // the open against closeSession.
  std::lock_guard<std::mutex> lock(s->sftpMu);
  if (s->closed) return Error{"not connected to host " + hostId};
  if (s->sftp && !s->sftp->client().closed()) return s->sftp;
  if (s->sftp) {
    // The server ended the subsystem (sftp-server exits on some bad requests):
    // later calls get a fresh one instead of the dead session's error.
    s->sftp->Close();
    s->sftp.reset();
  }
  auto opened = sftp::openSession(s->client);
  if (!opened) return std::move(opened).takeError();
  s->sftp = std::shared_ptr<sftp::SFTPSession>(std::move(opened).value());
  return s->sftp;
}

void App::bindFiles(bridge::Bridge& b) {
  // Every method: host id first, then its own arguments.
  using Op = std::function<Result<json>(sftp::SFTPSession&, const Args&)>;
  auto remote = [this](Op op) {
    return [this, op](const Args& a) -> Result<json> {
      auto host = a.string(0);
      if (!host) return std::move(host).takeError();
      auto s = ensureSFTP(host.value());
      if (!s) return std::move(s).takeError();
      return op(*s.value(), a);
    };
  };
  auto progress = [this](const std::string& transferId) {
    const std::string name = "transfer:progress:" + transferId;
    return [this, name](int64_t done, int64_t total) {
      events_.emit(name, json::array({{{"transferred", done}, {"total", total}}}));
    };
  };

  b.bind("SFTPListDir", remote([](sftp::SFTPSession& s, const Args& a) -> Result<json> {
           auto path = a.path(1);
           if (!path) return std::move(path).takeError();
           auto list = s.ListDir(path.value());
           if (!list) return std::move(list).takeError();
           json out = json::array();
           for (const auto& e : list.value()) out.push_back(e);
           return out;
         }));
  b.bind("SFTPReadFile", remote([](sftp::SFTPSession& s, const Args& a) -> Result<json> {
           auto path = a.path(1);
           if (!path) return std::move(path).takeError();
           auto text = s.ReadFile(path.value());
           if (!text) return std::move(text).takeError();
           return json(text.value());
         }));
  b.bind("SFTPWriteFile", remote([](sftp::SFTPSession& s, const Args& a) -> Result<json> {
           auto path = a.path(1);
           if (!path) return std::move(path).takeError();
           auto content = a.string(2);
           if (!content) return std::move(content).takeError();
           return noResult(s.WriteFile(path.value(), content.value()));
         }));
  b.bind("SFTPMkDir", remote([](sftp::SFTPSession& s, const Args& a) -> Result<json> {
           auto path = a.path(1);
           if (!path) return std::move(path).takeError();
           return noResult(s.MkDir(path.value()));
         }));
  b.bind("SFTPDelete", remote([](sftp::SFTPSession& s, const Args& a) -> Result<json> {
           auto path = a.path(1);
           if (!path) return std::move(path).takeError();
           return noResult(s.Delete(path.value()));
         }));
  b.bind("SFTPRename", remote([](sftp::SFTPSession& s, const Args& a) -> Result<json> {
           auto from = a.path(1);
           if (!from) return std::move(from).takeError();
           auto to = a.path(2);
           if (!to) return std::move(to).takeError();
           return noResult(s.Rename(from.value(), to.value()));
         }));
  // A transfer is registered under its id before the session is opened, so
  // that a cancel arriving meanwhile still stops it.
  b.bind("SFTPUpload", [this, progress](const Args& a) -> Result<json> {
    auto host = a.string(0);
    if (!host) return std::move(host).takeError();
    auto local = a.path(1);
    if (!local) return std::move(local).takeError();
    auto remotePath = a.path(2);
    if (!remotePath) return std::move(remotePath).takeError();
    auto id = a.string(3);
    if (!id) return std::move(id).takeError();
    sftp::TransferRegistry::Entry running(transfers_, id.value());
    auto s = ensureSFTP(host.value());
    if (!s) return std::move(s).takeError();
    if (running.token().cancelled()) return Error{sftp::kCancelledText};
    return noResult(s.value()->Upload(local.value(), remotePath.value(), progress(id.value()), &running.token()));
  });
  b.bind("SFTPDownload", [this, progress](const Args& a) -> Result<json> {
    auto host = a.string(0);
    if (!host) return std::move(host).takeError();
    auto remotePath = a.path(1);
    if (!remotePath) return std::move(remotePath).takeError();
    auto local = a.path(2);
    if (!local) return std::move(local).takeError();
    auto id = a.string(3);
    if (!id) return std::move(id).takeError();
    sftp::TransferRegistry::Entry running(transfers_, id.value());
    auto s = ensureSFTP(host.value());
    if (!s) return std::move(s).takeError();
    if (running.token().cancelled()) return Error{sftp::kCancelledText};
    return noResult(s.value()->Download(remotePath.value(), local.value(), progress(id.value()), &running.token()));
  });
  // Stops a running upload or download; an unknown or finished id is no error.
  b.bind("SFTPCancelTransfer", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    transfers_.cancel(id.value());
    return json(nullptr);
  });
  b.bind("SFTPChmod", remote([](sftp::SFTPSession& s, const Args& a) -> Result<json> {
           auto path = a.path(1);
           if (!path) return std::move(path).takeError();
           auto mode = a.integer(2);
           if (!mode) return std::move(mode).takeError();
           if (mode.value() < 0 || mode.value() > 0xFFFFFFFFLL) return a.argError(2, "expected unsigned 32-bit integer");
           auto recursive = a.boolean(3);
           if (!recursive) return std::move(recursive).takeError();
           auto applyTo = a.string(4);
           if (!applyTo) return std::move(applyTo).takeError();
           return noResult(s.Chmod(path.value(), {static_cast<uint32_t>(mode.value()), recursive.value(), applyTo.value()}));
         }));
  b.bind("SFTPChown", [this](const Args& a) -> Result<json> {
    auto host = a.string(0);
    if (!host) return std::move(host).takeError();
    auto path = a.path(1);
    if (!path) return std::move(path).takeError();
    auto uid = a.integer(2);
    if (!uid) return std::move(uid).takeError();
    auto gid = a.integer(3);
    if (!gid) return std::move(gid).takeError();
    auto recursive = a.boolean(4);
    if (!recursive) return std::move(recursive).takeError();
    auto applyTo = a.string(5);
    if (!applyTo) return std::move(applyTo).takeError();
    auto session = findSession(host.value());
    if (!session) return Error{"not connected to host " + host.value()};
    auto s = ensureSFTP(host.value());
    if (!s) return std::move(s).takeError();
    std::shared_ptr<ssh::Connection> client = session->client;
    auto run = [client](const std::string& cmd) -> Result<std::string> {
      auto r = client->run(cmd);
      if (!r) return wrapError("new session", r.error());
      if (r.value().exitStatus != 0) return Error{commandFailure(r.value()) + " — " + r.value().output};
      return r.value().output;
    };
    return noResult(s.value()->Chown(run, path.value(), {uid.value(), gid.value(), recursive.value(), applyTo.value()}));
  });
}

}  // namespace kelvor::app

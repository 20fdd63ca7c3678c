// Remote file methods over the host's one SFTP session.
#include "app/app.h"
#include "app/bind_util.h"
#include "sftp/ssh_transport.h"

namespace kelvor::app {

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
  using bridge::Path;
  using Sftp = std::shared_ptr<sftp::SFTPSession>;
  bridge::Binder on(b);
  // Every method: host id first, then its own arguments, read once the
  // host's session is open.
  auto session = [this](const bridge::Args& a) -> Result<Sftp> {
    auto host = a.string(0);
    if (!host) return std::move(host).takeError();
    return ensureSFTP(host.value());
  };
  auto remote = [session](auto op) { return bridge::typedAfter(session, 1, std::move(op)); };
  auto progress = [this](const std::string& transferId) {
    const std::string name = "transfer:progress:" + transferId;
    return [this, name](int64_t done, int64_t total) {
      events_.emit(name, json::array({{{"transferred", done}, {"total", total}}}));
    };
  };

  on.bindHandler("SFTPListDir", remote([](const Sftp& s, const Path& path) { return s->ListDir(path); }));
  on.bindHandler("SFTPReadFile", remote([](const Sftp& s, const Path& path) { return s->ReadFile(path); }));
  on.bindHandler("SFTPWriteFile", remote([](const Sftp& s, const Path& path, const std::string& content) {
                   return s->WriteFile(path, content);
                 }));
  on.bindHandler("SFTPMkDir", remote([](const Sftp& s, const Path& path) { return s->MkDir(path); }));
  on.bindHandler("SFTPDelete", remote([](const Sftp& s, const Path& path) { return s->Delete(path); }));
  on.bindHandler("SFTPRename",
                 remote([](const Sftp& s, const Path& from, const Path& to) { return s->Rename(from, to); }));
  // A transfer is registered under its id before the session is opened, so
  // that a cancel arriving meanwhile still stops it.
  auto transfer = [this, progress](const std::string& host, const std::string& id, auto size, auto run) -> Status {
    sftp::TransferRegistry::Entry running(transfers_, id);
    auto s = ensureSFTP(host);
    if (!s) return std::move(s).takeError();
    if (running.token().cancelled()) return Error{sftp::kCancelledText};
    spreadTransfer(host, s.value(), [&] { return size(*s.value()); });
    if (running.token().cancelled()) return Error{sftp::kCancelledText};
    return run(*s.value(), progress(id), &running.token());
  };
  on.bind("SFTPUpload", [transfer](const std::string& host, const Path& local, const Path& remotePath,
                                   const std::string& id) {
    return transfer(
        host, id, [&](sftp::SFTPSession&) { return localFileSize(local); },
        [&](sftp::SFTPSession& s, auto onProgress, auto* token) {
          return s.Upload(local, remotePath, onProgress, token);
        });
  });
  on.bind("SFTPDownload", [transfer](const std::string& host, const Path& remotePath, const Path& local,
                                     const std::string& id) {
    return transfer(
        host, id, [&](sftp::SFTPSession& s) { return remoteFileSize(s, remotePath); },
        [&](sftp::SFTPSession& s, auto onProgress, auto* token) {
          return s.Download(remotePath, local, onProgress, token);
        });
  });
  // Stops a running upload or download; an unknown or finished id is no error.
  on.bind("SFTPCancelTransfer", [this](const std::string& id) { transfers_.cancel(id); });
  on.bindHandler("SFTPChmod", remote([](const Sftp& s, const Path& path, uint32_t mode, bool recursive,
                                        const std::string& applyTo) {
                   return s->Chmod(path, {mode, recursive, applyTo});
                 }));
  on.bind("SFTPChown", [this](const std::string& host, const Path& path, int64_t uid, int64_t gid, bool recursive,
                              const std::string& applyTo) -> Status {
    auto session = findSession(host);
    if (!session) return Error{"not connected to host " + host};
    auto s = ensureSFTP(host);
    if (!s) return std::move(s).takeError();
    std::shared_ptr<ssh::Connection> client = session->client;
    auto run = [client](const std::string& cmd) -> Result<std::string> {
      auto r = client->run(cmd);
      if (!r) return wrapError("new session", r.error());
      if (r.value().exitStatus != 0) return Error{commandFailure(r.value()) + " — " + r.value().output};
      return r.value().output;
    };
    return s.value()->Chown(run, path, {uid, gid, recursive, applyTo});
  });
}

}  // namespace kelvor::app

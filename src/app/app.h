// The application object: owns the store, the managers and every live
// connection, and answers the page's bound methods.
//
// Lock order. A lock further down this list is never held while one above it
// is taken:
//   1. sessionsMu, the registry (reader/writer). Held for reading only for a
//      lookup or a snapshot, never across a dial or any other network wait;
//      held for writing to add or remove a session, and by shutdown while it
//      closes every session.
//   2. A session's own locks, each taken alone or after sessionsMu:
//      termMu (its terminals), then a terminal's own lock; fwdMu (its
//      forwards); sftpMu (its SFTP session, opened under it); spreadMu (how
//      its SFTP session's channels are spread). No two of termMu, fwdMu,
//      sftpMu and spreadMu are held together. The extra connections' own
//      lock is taken alone and never held across a dial.
//      The session's lifecycle flag (Session::closed) is an atomic set before
//      any of them is taken for the close, so testing it takes no lock.
//   3. Taken alone, only around their own data: localTerminalsMu (never with
//      a session lock), pendingKeysMu, pendingURLMu, idMu (uniqueID),
//      lostForwardsMu, tasksMu, and the pending sealed import's lock.
//      ipcMu is held while the integration server starts or stops, and the
//      server takes only its own locks and the store's beneath it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "app/session.h"
#include "bridge/bridge.h"
#include "bridge/dialogs.h"
#include "bridge/events.h"
#include "common/result.h"
#include "crypto/encrypter.h"
#include "host/manager.h"
#include "settings/service.h"
#include "sftp/cancel.h"
#include "sftp/file_entry.h"
#include "sftp/session.h"
#include "snippets/manager.h"
#include "ssh/host_key.h"
#include "store/store.h"
#include "terminal/local_terminal.h"

namespace kelvor::ipc {
class Server;
}

namespace kelvor::app {

// Where the maker's services and the integration endpoint live; build
// settings by default, replaced by tests.
struct ServiceConfig {
  std::string version;
  std::string serviceBase;
  std::string testServiceBase;
  uint16_t integrationPort = 0;
};
ServiceConfig defaultServiceConfig();

// The sizes a transfer's spread is decided by; 0 when they cannot be read
// (the transfer itself then reports why).
int64_t localFileSize(const std::string& path);
int64_t remoteFileSize(sftp::SFTPSession& s, const std::string& path);

class App {
 public:
  App(bridge::EventBus& events, bridge::DialogProvider& dialogs, ServiceConfig cfg = defaultServiceConfig());
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Opens the store and the encrypter, creates the managers, ensures the local
  // host and starts the integration endpoint when enabled. An error here means
  // the program must stop ("failed to open store: ...").
  Status startup();
  // Stops the endpoint, closes every connection, closes the database.
  void shutdown();
  // Registers every bound method on the bridge.
  void bindMethods(bridge::Bridge& b);

  // A link of the program's own scheme: processed at once on a background
  // task after start-up, parked (the latest one wins) before it.
  void handleOpenURL(const std::string& link);
  // Validates the link, saves its host and emits "host:imported". Silent on failure.
  void processOpenURL(const std::string& link);
  // Runs fn on a background task that shutdown() waits for.
  void spawn(std::function<void()> fn);

  // The process-wide counter behind terminal and forward ids; first call returns 1.
  int64_t uniqueID();

  host::Manager& hosts() { return *hosts_; }
  settings::Service& settings() { return *settings_; }
  snippets::Manager& snippets() { return *snippets_; }
  bridge::EventBus& events() { return events_; }

  // Bound-method bodies, callable directly (tests, links).
  Status connect(const std::string& hostId);
  void disconnect(const std::string& hostId);
  // Takes the host's session out of the registry (null when there is none,
  // or when `of` is given and the session runs another connection).
  std::shared_ptr<Session> unregisterSession(const std::string& hostId, const ssh::Connection* of = nullptr);
  // connect(), with the ids of the hosts already on the way to this one
  // (a host that is its own jump host, directly or further up, is refused).
  Status connectRouted(const std::string& hostId, std::vector<std::string>& route);
  // A connection that dropped by itself: unregistered and closed in the
  // usual order, then "host:disconnected:" + id with the reason. Nothing when
  // the host's live connection is another one by now.
  void connectionLost(const std::string& hostId, const ssh::Connection* conn, const std::string& reason);
  // The forwards that ran on the host's connection when it was lost, once.
  std::vector<host::ForwardConfig> takeLostForwards(const std::string& hostId);
  // The "keepalive_interval" setting in seconds (default 15, 0 off).
  std::chrono::seconds keepaliveInterval();
  static constexpr std::chrono::seconds kDefaultKeepalive{15};
  bool isConnected(const std::string& hostId);
  Status trustHost(const std::string& host, int64_t port);
  // Replaces the keys on record for host:port with the pending one.
  Status replaceHostKey(const std::string& host, int64_t port);
  Result<std::string> hostFingerprint(const std::string& host, int64_t port);
  Status testConnection(const host::HostConfig& cfg);
  Result<std::string> openTerminal(const std::string& hostId, int cols, int rows);
  Status terminalInput(const std::string& id, std::string_view data);
  Status terminalResize(const std::string& id, int cols, int rows);
  void closeTerminal(const std::string& id);
  // Closes every terminal, remote and local; the connections stay. For a page
  // that starts over and can no longer reach the terminals of the one before.
  void closeAllTerminals();
  // Runs one command on a new exec channel; the combined output, or
  // "command failed: <why> — <output>".
  Result<std::string> sftpRunCmd(const std::string& hostId, const std::string& command);
  // The entries of a local folder in name order; unreadable entries left out.
  Result<std::vector<sftp::FileEntry>> localListDir(const std::string& path);
  // Renames a local entry; fails when the new name exists already.
  Status localRename(const std::string& oldPath, const std::string& newPath);
  // Removes a local file, symbolic link or empty folder.
  Status localDelete(const std::string& path);
  // Creates a local folder and its missing parents; an existing folder is success.
  Status localMkDir(const std::string& path);
  // Starts and registers a forward on a connected host; its id.
  Result<std::string> startForward(const std::string& hostId, const host::ForwardConfig& cfg);
  // Stops and unregisters; an unknown id does nothing.
  void stopForward(const std::string& fwdId);
  Result<std::string> tmuxAttach(const std::string& hostId, const std::string& name, int cols, int rows);
  Status deleteHost(const std::string& id);
  Result<int64_t> importHosts();
  // Adds the hosts of ~/.ssh/config: {"imported": n, "skipped": ["why", …]}.
  Result<bridge::json> importSSHConfig();
  Status exportHosts(const std::vector<std::string>& ids, bool includeSecrets);
  // Every snippet into a file the user picks; how many were written (0: cancelled).
  Result<int64_t> exportSnippets();
  // The snippets of a file the user picks, keeping triggers that exist:
  // {"imported": n, "skipped": existing triggers, "invalid": unusable entries}.
  Result<bridge::json> importSnippets();
  Status setKelvorDBIntegration(bool enabled);
  bool integrationRunning();

  // The extra connections the host's session holds for large transfers, and
  // the SFTP channels open on them (zeros when there is no session). For
  // tests and diagnostics.
  struct ExtraConnectionCount {
    std::size_t connections = 0;
    std::size_t channels = 0;
  };
  ExtraConnectionCount extraConnections(const std::string& hostId);

 private:
  void ensureLocalhost();
  void bindStorage(bridge::Bridge& b);
  void bindServices(bridge::Bridge& b);
  void bindSessions(bridge::Bridge& b);

  // The live session of a host, looked up under the read lock; null when none.
  std::shared_ptr<Session> findSession(const std::string& hostId);
  // Every live session, copied under the read lock.
  std::vector<std::shared_ptr<Session>> activeSessions();
  // Closes the client, then terminals, in that order. Never fails.
  static void closeSession(Session& s);
  std::shared_ptr<RemoteTerminal> getTerminal(const std::string& id);
  // Takes the key pending for "host:port" out of the map; with onlyUnchanged
  // a changed key is refused and stays.
  Result<ssh::HostKey> takePendingKey(const std::string& text, bool onlyUnchanged);
  Result<std::string> openLocalTerminal(const std::string& hostId, int cols, int rows);
  // A terminal on s's client running command (the login shell when empty), registered in s.
  Result<std::string> openRemoteTerminal(Session& s, const std::string& hostId, int cols, int rows,
                                         const std::string& command);
  void bindRemoteCommands(bridge::Bridge& b);
  void bindLocalFiles(bridge::Bridge& b);
  void bindFiles(bridge::Bridge& b);
  void bindForwards(bridge::Bridge& b);
  void bindSSHConfig(bridge::Bridge& b);
  void bindSnippetsExchange(bridge::Bridge& b);
  // Starts every stored forward of the host flagged auto_start; each failure is
  // logged and emitted as "forward:error:<host id>" with {title, error}.
  void autoStartForwards(const std::string& hostId);
  // The host's one SFTP session, opened on first use. "not connected to host <id>"
  // when there is no connection (or it is closing).
  Result<std::shared_ptr<sftp::SFTPSession>> ensureSFTP(const std::string& hostId);
  // Before a transfer of `size()` bytes on the host's SFTP session: spreads
  // its further channels over as many connections as "sftp_connections"
  // asks for, dialling the missing ones when the transfer is large enough to
  // use them (size is only asked for then). Never fails: what cannot be had
  // leaves the channels on the session's own connection.
  void spreadTransfer(const std::string& hostId, const std::shared_ptr<sftp::SFTPSession>& sftp,
                      const std::function<int64_t()>& size);
  // A fresh login to the host with its stored settings that never asks the
  // user: an untrusted host key or a failed login is an error.
  Result<std::unique_ptr<ssh::Connection>> dialAgain(const std::string& hostId);
  // One dial of `cfg` that asks nobody (an untrusted host key fails it), with
  // keepalives every `keepalive` (0: none).
  Result<std::unique_ptr<ssh::Connection>> dialUnattended(const host::HostConfig& cfg, std::chrono::seconds keepalive);

  bridge::EventBus& events_;
  bridge::DialogProvider& dialogs_;
  ServiceConfig cfg_;

  std::unique_ptr<store::Store> store_;
  std::unique_ptr<crypto::Encrypter> encrypter_;
  std::unique_ptr<host::Manager> hosts_;
  std::unique_ptr<settings::Service> settings_;
  std::unique_ptr<snippets::Manager> snippets_;

  std::mutex ipcMu_;  // guards ipc_
  std::unique_ptr<ipc::Server> ipc_;

  std::shared_mutex sessionsMu_;  // guards sessions_; taken before any session's own locks
  std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;

  // Emits remote terminals' output; stopped once the connections are closed.
  std::shared_ptr<TerminalPump> pump_ = std::make_shared<TerminalPump>();
  std::mutex localTerminalsMu_;  // guards localTerminals_; taken alone
  std::unordered_map<std::string, std::shared_ptr<terminal::LocalTerminal>> localTerminals_;

  // A key that failed the check, held for the user's decision. A changed key
  // (the host has other keys on record) can only replace those, never be added
  // beside them.
  struct PendingKey {
    ssh::HostKey key;
    bool changed = false;
  };
  std::mutex pendingKeysMu_;  // guards pendingKeys_; taken alone
  std::unordered_map<std::string, PendingKey> pendingKeys_;  // "host:port" → key that failed the check

  std::mutex idMu_;  // guards nextId_
  int64_t nextId_ = 0;

  std::mutex pendingURLMu_;  // guards pendingURL_ and started_
  std::string pendingURL_;
  bool started_ = false;

  // Uploads and downloads running, by the transfer id the page gave them.
  sftp::TransferRegistry transfers_;

  std::mutex lostForwardsMu_;  // guards lostForwards_; taken alone
  std::unordered_map<std::string, std::vector<host::ForwardConfig>> lostForwards_;
  std::mutex tasksMu_;  // guards tasksRunning_
  std::condition_variable tasksCv_;
  int tasksRunning_ = 0;
};

}  // namespace kelvor::app

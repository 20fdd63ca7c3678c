// The application object: owns the store, the managers and every live
// connection, and answers the page's bound methods.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "bridge/bridge.h"
#include "bridge/dialogs.h"
#include "bridge/events.h"
#include "common/result.h"
#include "crypto/encrypter.h"
#include "host/manager.h"
#include "settings/service.h"
#include "snippets/manager.h"
#include "store/store.h"

namespace kelvor::ipc {
class Server;
}

namespace kelvor::app {

// One live connection; the SSH layer fills it in.
struct Session {
  std::string hostId;
};

// Where the maker's services and the integration endpoint live; build
// settings by default, replaced by tests.
struct ServiceConfig {
  std::string version;
  std::string serviceBase;
  std::string testServiceBase;
  uint16_t integrationPort = 0;
};
ServiceConfig defaultServiceConfig();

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
  Status deleteHost(const std::string& id);
  Result<int64_t> importHosts();
  Status exportHosts(const std::vector<std::string>& ids, bool includeSecrets);
  Status setKelvorDBIntegration(bool enabled);
  bool integrationRunning();

 private:
  void ensureLocalhost();
  void bindStorage(bridge::Bridge& b);
  void bindServices(bridge::Bridge& b);
  void disconnect(const std::string& hostId);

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

  std::shared_mutex sessionsMu_;  // guards sessions_
  std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;

  std::mutex idMu_;  // guards nextId_
  int64_t nextId_ = 0;

  std::mutex pendingURLMu_;  // guards pendingURL_ and started_
  std::string pendingURL_;
  bool started_ = false;

  std::mutex tasksMu_;  // guards tasksRunning_
  std::condition_variable tasksCv_;
  int tasksRunning_ = 0;
};

}  // namespace kelvor::app

/*
 * Brings the application's parts up and down in dependency order. startup() opens the store, then
 * the encrypter, then the managers built on them; shutdown() lets background tasks end, stops the
 * integration server, closes the sessions and only then the store. A link that arrives before
 * startup() is done is parked and processed afterwards. spawn() counts the running tasks so that
 * shutdown() can wait for them.
 */
#include "app/app.h"

#include <cstdlib>
#include <thread>

#include "build_config.h"
#include "common/paths.h"
#include "ipc/server.h"

namespace kelvor::app {

ServiceConfig defaultServiceConfig() {
  // A build without a version is a development build.
  std::string version = build::kVersion;
  if (version.empty()) version = "dev";
  return ServiceConfig{std::move(version), build::kServiceBase, build::kTestServiceBase,
                       static_cast<uint16_t>(build::kIntegrationPort)};
}

App::App(bridge::EventBus& events, bridge::DialogProvider& dialogs, ServiceConfig cfg)
    : events_(events), dialogs_(dialogs), cfg_(std::move(cfg)) {}

App::~App() { pump_->stop(); }

Status App::startup() {
  auto st = store::Store::open();
  if (!st) return wrapError("failed to open store", st.error());
  store_ = std::move(st).value();
  auto enc = crypto::Encrypter::open(store_->dir());
  if (!enc) {
    (void)store_->close();
    return wrapError("failed to init encryption", enc.error());
  }
  encrypter_ = std::move(enc).value();
  hosts_ = std::make_unique<host::Manager>(*store_, *encrypter_);
  settings_ = std::make_unique<settings::Service>(*store_);
  snippets_ = std::make_unique<snippets::Manager>(store_->db());
  ensureLocalhost();
  // A failure here is ignored: the program starts without the integration.
  if (settings_->get("kelvor_db_integration") == "true") (void)setKelvorDBIntegration(true);
  std::string parked;
  {
    // Taking the parked link and setting started_ under one lock leaves no gap: a concurrent
    // handleOpenURL() either parks before the swap or sees started_ and runs its link itself.
    std::lock_guard<std::mutex> lock(pendingURLMu_);
    parked.swap(pendingURL_);
    started_ = true;
  }
  if (!parked.empty()) spawn([this, parked] { processOpenURL(parked); });
  return {};
}

void App::handleOpenURL(const std::string& link) {
  {
    std::lock_guard<std::mutex> lock(pendingURLMu_);
    if (!started_) {
      pendingURL_ = link;
      return;
    }
  }
  spawn([this, link] { processOpenURL(link); });
}

void App::spawn(std::function<void()> fn) {
  {
    // Counted before the thread exists, so shutdown() cannot find zero while a task is about to
    // start.
    std::lock_guard<std::mutex> lock(tasksMu_);
    tasksRunning_++;
  }
  std::thread([this, fn = std::move(fn)] {
    fn();
    std::lock_guard<std::mutex> lock(tasksMu_);
    // Notifies under the lock, so the waiter in shutdown() cannot go on, and the App be destroyed,
    // while this thread still uses tasksCv_.
    if (--tasksRunning_ == 0) tasksCv_.notify_all();
  }).detach();
}

void App::shutdown() {
  {
    // Background tasks use the store: let them end first.
    std::unique_lock<std::mutex> lock(tasksMu_);
    tasksCv_.wait(lock, [this] { return tasksRunning_ == 0; });
  }
  {
    std::lock_guard<std::mutex> lock(ipcMu_);
    if (ipc_) ipc_->stop();
  }
  {
    std::unique_lock lock(sessionsMu_);
    for (auto& [id, s] : sessions_) closeSession(*s);
    sessions_.clear();
    // Null when startup() failed to open it.
    if (store_) (void)store_->close();
  }
  pump_->stop();
}

int64_t App::uniqueID() {
  std::lock_guard<std::mutex> lock(idMu_);
  return ++nextId_;
}

void App::ensureLocalhost() {
  std::string name = hostName();
  if (name.empty()) name = "localhost";
  std::string user;
  for (const char* var : {"USER", "USERNAME"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      user = v;
      break;
    }
  }
  if (user.empty()) user = "root";

  auto list = hosts_->list();
  // Without the list it is unknown whether a local entry exists, and saving one could make a
  // duplicate.
  if (!list) return;
  for (const auto& h : list.value()) {
    // The first loopback entry decides: if it has another authType, it becomes the local
    // connection and keeps its other fields, apart from the port.
    if (h.host != "127.0.0.1" && h.host != "localhost") continue;
    if (h.authType == host::kAuthLocal) return;
    host::HostConfig cfg = h;
    cfg.authType = host::kAuthLocal;
    cfg.port = 0;
    (void)hosts_->save(cfg);
    return;
  }
  host::HostConfig local;
  local.name = name;
  local.host = "localhost";
  local.username = user;
  local.authType = host::kAuthLocal;
  local.color = "#22c55e";
  local.sortOrder = -1;
  (void)hosts_->save(local);
}

Status App::deleteHost(const std::string& id) {
  auto h = hosts_->get(id);
  // A failed lookup is not reported here: the call goes on, and remove() gives the result.
  if (h && h.value().authType == host::kAuthLocal) return Error{"the local connection cannot be deleted"};
  disconnect(id);
  return hosts_->remove(id);
}

void App::bindMethods(bridge::Bridge& b) {
  bindStorage(b);
  bindServices(b);
  bindSessions(b);
  bindRemoteCommands(b);
  bindLocalFiles(b);
  bindFiles(b);
  bindForwards(b);
  bindSSHConfig(b);
  bindSnippetsExchange(b);
}

}  // namespace kelvor::app

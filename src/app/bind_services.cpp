// Bound methods of the exchange services: export and import, the integration
// endpoint, the lock password, updates and issue reports.
#include <mutex>

#include "app/app.h"
#include "common/log.h"
#include "common/paths.h"
#include "ipc/server.h"
#include "services/export_seal.h"
#include "services/host_export.h"
#include "services/issue_report.h"
#include "services/lock_password.h"
#include "services/service_base.h"
#include "services/updates.h"

namespace kelvor::app {

using bridge::Args;
using bridge::json;

namespace {

const std::vector<bridge::FileFilter> kExportFilters = {{"KelvorSSH Host Export (*.json)", "*.json"}};

json versionJson(const services::VersionInfo& v) {
  return {{"updateAvailable", v.updateAvailable}, {"latestVersion", v.latestVersion}};
}

// What ImportHosts prints when the chosen file is sealed: the page then asks
// for the passphrase and calls ImportSealedHosts, which opens the file kept
// here. The page tests for this exact text.
constexpr const char* kPassphraseRequired = "passphrase required";

// The sealed file read last by ImportHosts, waiting for its passphrase; a new
// ImportHosts replaces it, a successful import drops it.
struct PendingSealed {
  std::mutex mu;
  std::string text;
};
PendingSealed& pendingSealed() {
  static PendingSealed p;
  return p;
}

}  // namespace

Status App::exportHosts(const std::vector<std::string>& ids, bool includeSecrets) {
  auto list = hosts_->list();
  if (!list) return std::move(list).takeError();
  auto text = services::buildExportFile(list.value(), ids, includeSecrets, nowLocal());
  if (!text) return std::move(text).takeError();
  auto path = dialogs_.saveFile("Export SSH Hosts", "kelvssh-hosts.json", kExportFilters);
  if (!path || path.value().empty()) return {};
  return writeFileWithMode(path.value(), text.value(), 0600);
}

namespace {

// Saves every host of an export file as a new host; one that fails is logged
// and skipped. Emits "hosts:imported" with the count.
Result<int64_t> importExportText(host::Manager& hosts, bridge::EventBus& events, const std::string& text) {
  auto entries = services::parseExportFile(text);
  if (!entries) return std::move(entries).takeError();
  int64_t count = 0;
  for (const auto& cfg : entries.value()) {
    auto id = hosts.save(cfg);
    if (!id) {
      logLine("app", "ImportHosts: failed to save " + json(logValue(cfg.name)).dump() + ": " + id.error());
      continue;
    }
    count++;
  }
  events.emit("hosts:imported", json::array({count}));
  return count;
}

Result<std::string> sealedExportText(const std::vector<host::Host>& hosts, const std::vector<std::string>& ids,
                                     const std::string& passphrase) {
  auto text = services::buildExportFile(hosts, ids, true, nowLocal());
  if (!text) return std::move(text).takeError();
  return services::sealExportFile(text.value(), passphrase);
}

}  // namespace

Result<int64_t> App::importHosts() {
  auto path = dialogs_.openFile("Import SSH Hosts", kExportFilters);
  if (!path || path.value().empty()) return int64_t{0};
  auto text = readWholeFile(path.value());
  if (!text) return wrapError("read file", text.error());
  if (services::isSealedExport(text.value())) {
    auto& pending = pendingSealed();
    std::lock_guard<std::mutex> lock(pending.mu);
    pending.text = std::move(text).value();
    return Error{kPassphraseRequired};
  }
  return importExportText(*hosts_, events_, text.value());
}

Status App::setKelvorDBIntegration(bool enabled) {
  if (auto st = settings_->set("kelvor_db_integration", enabled ? "true" : "false"); !st) return st;
  std::lock_guard<std::mutex> lock(ipcMu_);
  if (enabled) {
    if (!ipc_) {
      auto provider = [this]() -> std::optional<std::vector<ipc::HostEntry>> {
        auto list = hosts_->list();
        if (!list) return std::nullopt;
        std::vector<ipc::HostEntry> out;
        for (const auto& h : list.value()) {
          if (h.authType == host::kAuthLocal) continue;
          out.push_back({h.id, h.name, h.host, h.port, h.username, h.keyFile});
        }
        return out;
      };
      ipc_ = std::make_unique<ipc::Server>(provider, cfg_.integrationPort);
    }
    ipc_->start();
  } else if (ipc_) {
    ipc_->stop();
    ipc_.reset();
  }
  return {};
}

bool App::integrationRunning() {
  std::lock_guard<std::mutex> lock(ipcMu_);
  return ipc_ && ipc_->listening();
}

void App::bindServices(bridge::Bridge& b) {
  b.bind("ExportHosts", [this](const Args& a) -> Result<json> {
    auto ids = a.stringList(0);
    if (!ids) return std::move(ids).takeError();
    auto secrets = a.boolean(1);
    if (!secrets) return std::move(secrets).takeError();
    if (auto st = exportHosts(ids.value(), secrets.value()); !st) return std::move(st).takeError();
    return json(nullptr);
  });
  b.bind("ImportHosts", [this](const Args&) -> Result<json> {
    auto n = importHosts();
    if (!n) return std::move(n).takeError();
    return json(n.value());
  });
  // ExportHosts with every secret sealed under the passphrase.
  b.bind("ExportHostsSealed", [this](const Args& a) -> Result<json> {
    auto ids = a.stringList(0);
    if (!ids) return std::move(ids).takeError();
    auto passphrase = a.string(1);
    if (!passphrase) return std::move(passphrase).takeError();
    auto list = hosts_->list();
    if (!list) return std::move(list).takeError();
    auto text = sealedExportText(list.value(), ids.value(), passphrase.value());
    if (!text) return std::move(text).takeError();
    auto path = dialogs_.saveFile("Export SSH Hosts", "kelvssh-hosts.json", kExportFilters);
    if (!path || path.value().empty()) return json(nullptr);
    if (auto st = writeFileWithMode(path.value(), text.value(), 0600); !st) return std::move(st).takeError();
    return json(nullptr);
  });
  // Opens the sealed file that the last ImportHosts answered "passphrase
  // required" for. A wrong passphrase imports nothing and keeps the file for
  // another try; an empty one drops it (the user gave up).
  b.bind("ImportSealedHosts", [this](const Args& a) -> Result<json> {
    auto passphrase = a.string(0);
    if (!passphrase) return std::move(passphrase).takeError();
    auto& pending = pendingSealed();
    std::string sealed;
    {
      std::lock_guard<std::mutex> lock(pending.mu);
      if (passphrase.value().empty()) {
        pending.text.clear();
        return json(0);
      }
      if (pending.text.empty()) return Error{"no encrypted export file is waiting to be imported"};
      sealed = pending.text;
    }
    auto plain = services::unsealExportFile(sealed, passphrase.value());
    if (!plain) return std::move(plain).takeError();
    {
      std::lock_guard<std::mutex> lock(pending.mu);
      if (pending.text == sealed) pending.text.clear();
    }
    auto n = importExportText(*hosts_, events_, plain.value());
    if (!n) return std::move(n).takeError();
    return json(n.value());
  });
  b.bind("SetKelvorDBIntegration", [this](const Args& a) -> Result<json> {
    auto on = a.boolean(0);
    if (!on) return std::move(on).takeError();
    if (auto st = setKelvorDBIntegration(on.value()); !st) return std::move(st).takeError();
    return json(nullptr);
  });
  b.bind("SetSecurePassword", [this](const Args& a) -> Result<json> {
    auto pw = a.string(0);
    if (!pw) return std::move(pw).takeError();
    if (auto st = services::setSecurePassword(*settings_, pw.value()); !st) return std::move(st).takeError();
    return json(nullptr);
  });
  b.bind("VerifySecurePassword", [this](const Args& a) -> Result<json> {
    auto pw = a.string(0);
    if (!pw) return std::move(pw).takeError();
    return json(services::verifySecurePassword(*settings_, pw.value()));
  });
  b.bind("GetVersionInfo", [this](const Args&) -> Result<json> {
    return versionJson(services::UpdateService(*settings_, cfg_.version, services::effectiveServiceBase(cfg_.serviceBase)).versionInfo());
  });
  b.bind("CheckForUpdate", [this](const Args&) -> Result<json> {
    return versionJson(services::UpdateService(*settings_, cfg_.version, services::effectiveServiceBase(cfg_.serviceBase))
                           .checkForUpdate());
  });
  b.bind("GetAppEnvironment", [this](const Args&) -> Result<json> { return services::appEnvironment(cfg_.version); });
  b.bind("ReportIssue", [this](const Args& a) -> Result<json> {
    auto obj = a.object(0);
    if (!obj) return std::move(obj).takeError();
    auto req = services::issueReportFromJson(obj.value());
    if (!req) return a.argError(0, req.error());
    auto st = services::reportIssue(req.value(), cfg_.version, services::effectiveServiceBase(cfg_.serviceBase),
                                   services::effectiveServiceBase(cfg_.testServiceBase));
    if (!st) return std::move(st).takeError();
    return json(nullptr);
  });
}

}  // namespace kelvor::app

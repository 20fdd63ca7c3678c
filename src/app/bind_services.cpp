// Bound methods of the exchange services: export and import, the integration
// endpoint, the lock password, updates and issue reports.
#include <mutex>

#include "app/app.h"
#include "app/bind_util.h"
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

}  // namespace kelvor::app

namespace kelvor::bridge {

template <>
struct ArgReader<services::IssueReportRequest>
    : RecordReader<services::IssueReportRequest, services::issueReportFromJson> {};

}  // namespace kelvor::bridge

namespace kelvor::app {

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
  bridge::Binder on(b);
  auto updates = [this] {
    return services::UpdateService(*settings_, cfg_.version, services::effectiveServiceBase(cfg_.serviceBase));
  };
  on.bind("ExportHosts", this, &App::exportHosts);
  on.bind("ImportHosts", this, &App::importHosts);
  // ExportHosts with every secret sealed under the passphrase.
  on.bind("ExportHostsSealed", [this](const std::vector<std::string>& ids, const std::string& passphrase) -> Status {
    auto list = hosts_->list();
    if (!list) return std::move(list).takeError();
    auto text = sealedExportText(list.value(), ids, passphrase);
    if (!text) return std::move(text).takeError();
    auto path = dialogs_.saveFile("Export SSH Hosts", "kelvssh-hosts.json", kExportFilters);
    if (!path || path.value().empty()) return {};
    return writeFileWithMode(path.value(), text.value(), 0600);
  });
  // Opens the sealed file that the last ImportHosts answered "passphrase
  // required" for. A wrong passphrase imports nothing and keeps the file for
  // another try; an empty one drops it (the user gave up).
  on.bind("ImportSealedHosts", [this](const std::string& passphrase) -> Result<int64_t> {
    auto& pending = pendingSealed();
    std::string sealed;
    {
      std::lock_guard<std::mutex> lock(pending.mu);
      if (passphrase.empty()) {
        pending.text.clear();
        return int64_t{0};
      }
      if (pending.text.empty()) return Error{"no encrypted export file is waiting to be imported"};
      sealed = pending.text;
    }
    auto plain = services::unsealExportFile(sealed, passphrase);
    if (!plain) return std::move(plain).takeError();
    {
      std::lock_guard<std::mutex> lock(pending.mu);
      if (pending.text == sealed) pending.text.clear();
    }
    return importExportText(*hosts_, events_, plain.value());
  });
  on.bind("SetKelvorDBIntegration", this, &App::setKelvorDBIntegration);
  on.bind("SetSecurePassword", [this](const std::string& pw) { return services::setSecurePassword(*settings_, pw); });
  on.bind("VerifySecurePassword", [this](const std::string& pw) { return services::verifySecurePassword(*settings_, pw); });
  on.bind("GetVersionInfo", [updates] { return versionJson(updates().versionInfo()); });
  on.bind("CheckForUpdate", [updates] { return versionJson(updates().checkForUpdate()); });
  on.bind("GetAppEnvironment", [this] { return services::appEnvironment(cfg_.version); });
  on.bind("ReportIssue", [this](const services::IssueReportRequest& req) {
    return services::reportIssue(req, cfg_.version, services::effectiveServiceBase(cfg_.serviceBase),
                                 services::effectiveServiceBase(cfg_.testServiceBase));
  });
}

}  // namespace kelvor::app

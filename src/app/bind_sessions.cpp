// Bound methods of the connection registry and the terminals.
#include "app/app.h"
#include "app/bind_util.h"

namespace kelvor::app {

using bridge::Args;
using bridge::json;

namespace {

// Columns and rows from arguments i and i+1.
Result<std::pair<int, int>> size(const Args& a, size_t i) {
  auto cols = a.integer(i);
  if (!cols) return std::move(cols).takeError();
  auto rows = a.integer(i + 1);
  if (!rows) return std::move(rows).takeError();
  return std::pair<int, int>{static_cast<int>(cols.value()), static_cast<int>(rows.value())};
}

}  // namespace

void App::bindSessions(bridge::Bridge& b) {
  b.bind("Connect", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    return noResult(connect(id.value()));
  });
  b.bind("Disconnect", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    disconnect(id.value());
    return json(nullptr);
  });
  b.bind("IsConnected", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    return json(isConnected(id.value()));
  });
  b.bind("GetHostFingerprint", [this](const Args& a) -> Result<json> {
    auto host = a.string(0);
    if (!host) return std::move(host).takeError();
    auto port = a.integer(1);
    if (!port) return std::move(port).takeError();
    auto fp = hostFingerprint(host.value(), port.value());
    if (!fp) return std::move(fp).takeError();
    return json(fp.value());
  });
  b.bind("TrustHost", [this](const Args& a) -> Result<json> {
    auto host = a.string(0);
    if (!host) return std::move(host).takeError();
    auto port = a.integer(1);
    if (!port) return std::move(port).takeError();
    return noResult(trustHost(host.value(), port.value()));
  });
  b.bind("ReplaceHostKey", [this](const Args& a) -> Result<json> {
    auto host = a.string(0);
    if (!host) return std::move(host).takeError();
    auto port = a.integer(1);
    if (!port) return std::move(port).takeError();
    return noResult(replaceHostKey(host.value(), port.value()));
  });
  b.bind("TestConnection", [this](const Args& a) -> Result<json> {
    auto obj = a.object(0);
    if (!obj) return std::move(obj).takeError();
    auto cfg = host::hostConfigFromJson(obj.value());
    if (!cfg) return a.argError(0, cfg.error());
    return noResult(testConnection(cfg.value()));
  });
  b.bind("OpenTerminal", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    auto sz = size(a, 1);
    if (!sz) return std::move(sz).takeError();
    auto term = openTerminal(id.value(), sz.value().first, sz.value().second);
    if (!term) return std::move(term).takeError();
    return json(term.value());
  });
  b.bind("TerminalInput", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    auto data = a.string(1);
    if (!data) return std::move(data).takeError();
    return noResult(terminalInput(id.value(), data.value()));
  });
  b.bind("TerminalResize", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    auto sz = size(a, 1);
    if (!sz) return std::move(sz).takeError();
    return noResult(terminalResize(id.value(), sz.value().first, sz.value().second));
  });
  b.bind("CloseTerminal", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    closeTerminal(id.value());
    return json(nullptr);
  });
}

}  // namespace kelvor::app

// Bound methods of the connection registry and the terminals.
#include "app/app.h"
#include "app/bind_util.h"

namespace kelvor::app {

// The handlers hold a bare `this`, so the App must outlive every call made through the bridge.
void App::bindSessions(bridge::Bridge& b) {
  bridge::Binder on(b);
  on.bind("Connect", this, &App::connect);
  on.bind("Disconnect", this, &App::disconnect);
  on.bind("IsConnected", this, &App::isConnected);
  on.bind("GetHostFingerprint", this, &App::hostFingerprint);
  on.bind("TrustHost", this, &App::trustHost);
  on.bind("ReplaceHostKey", this, &App::replaceHostKey);
  on.bind("TestConnection", this, &App::testConnection);
  on.bind("OpenTerminal", this, &App::openTerminal);
  // The lambda fixes the arguments as two strings, whatever parameter types terminalInput itself
  // declares.
  on.bind("TerminalInput", [this](const std::string& id, const std::string& data) { return terminalInput(id, data); });
  on.bind("TerminalResize", this, &App::terminalResize);
  on.bind("CloseTerminal", this, &App::closeTerminal);
}

}  // namespace kelvor::app

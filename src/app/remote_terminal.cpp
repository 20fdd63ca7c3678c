#include "app/session.h"

namespace kelvor::app {

Result<std::shared_ptr<RemoteTerminal>> RemoteTerminal::open(ssh::Connection& client, int cols, int rows,
                                                             const std::string& command,
                                                             std::shared_ptr<TerminalSink> sink) {
  ssh::ChannelCallbacks cb;
  cb.onData = [sink](std::string_view bytes, bool isStderr) { sink->output(bytes, isStderr); };
  auto ch = client.openTerminal(cols, rows, "xterm-256color", command, std::move(cb));
  if (!ch) return std::move(ch).takeError();
  return std::shared_ptr<RemoteTerminal>(new RemoteTerminal(std::move(ch).value()));
}

Status RemoteTerminal::write(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_) return Error{"terminal is closed"};
  return ch_->write(std::string(bytes));
}

Status RemoteTerminal::resize(int cols, int rows) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_) return {};
  return ch_->resize(cols, rows);
}

void RemoteTerminal::close() {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_) return;
  closed_ = true;
  (void)ch_->sendEof();
  ch_->close();
}

}  // namespace kelvor::app

#include "app/session.h"

namespace kelvor::app {

Result<std::shared_ptr<RemoteTerminal>> RemoteTerminal::open(ssh::Connection& client, int cols, int rows,
                                                             const std::string& command,
                                                             std::shared_ptr<TerminalSink> sink) {
  // The sink asks to hold the output while a page is behind: it waits in the
  // channel's window, not in the connection's I/O thread. The channel is
  // known once it is open; output before that is not held.
  struct Link {
    std::mutex mu;
    std::weak_ptr<ssh::Channel> ch;
  };
  auto link = std::make_shared<Link>();
  auto channel = [link] {
    std::lock_guard<std::mutex> lock(link->mu);
    return link->ch.lock();
  };
  sink->setOnRoom([channel] {
    if (auto ch = channel()) ch->releaseOutput();
  });
  ssh::ChannelCallbacks cb;
  cb.onData = [sink, channel](std::string_view bytes, bool isStderr) {
    if (!sink->output(bytes, isStderr)) return;
    if (auto ch = channel()) ch->holdOutput();
  };
  auto ch = client.openTerminal(cols, rows, "xterm-256color", command, std::move(cb));
  if (!ch) return std::move(ch).takeError();
  {
    std::lock_guard<std::mutex> lock(link->mu);
    link->ch = ch.value();
  }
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

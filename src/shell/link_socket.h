// Hands links of the program's own scheme from a second start of the program
// to the instance already running for this user, over a Unix socket in the
// data folder (folder 0700, socket 0600, peers of other users refused).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "common/result.h"
#include "common/unique_fd.h"

namespace kelvor::shell {

// "<data folder>/instance.sock"; fails when no configuration folder is known.
Result<std::string> linkSocketPath();

// Gives the link to the instance listening on path and waits for its receipt;
// an error when nobody listens or no receipt arrives within timeout.
Status sendLink(const std::string& path, const std::string& link,
                std::chrono::milliseconds timeout = std::chrono::seconds(3));

// The running instance's side: one thread accepting links.
class LinkListener {
 public:
  // Called on the listener's thread with each received link; must not block long.
  using Handler = std::function<void(const std::string& link)>;

  explicit LinkListener(Handler handler);
  ~LinkListener();
  LinkListener(const LinkListener&) = delete;
  LinkListener& operator=(const LinkListener&) = delete;

  // Binds path (replacing a stale socket) and starts accepting; an error when
  // another instance already listens there or the socket cannot be made.
  Status listen(const std::string& path);
  // Stops accepting and removes the socket; safe to call twice.
  void stop();

 private:
  void run();
  Handler handler_;
  std::string path_;
  UniqueFd listenFd_;
  UniqueFd wakeFd_;
  std::thread thread_;
};

}  // namespace kelvor::shell

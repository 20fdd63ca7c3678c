// dial(): the connection's I/O thread connects, checks the host key and
// authenticates; the caller waits for the outcome.
#include "ssh/client.h"

#include <unistd.h>

#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/eventfd.h>

#include <cstdio>

#include "common/log.h"
#include "ssh/connection.h"
#include "ssh/engine.h"

namespace kelvor::ssh {

namespace detail {

namespace {

// AES-GCM runs about twice as fast as chacha20-poly1305 on CPUs with AES
// instructions; after it, libssh 0.10's own default order.
constexpr const char* kAesFirstCiphers =
    "aes256-gcm@openssh.com,aes128-gcm@openssh.com,chacha20-poly1305@openssh.com,"
    "aes256-ctr,aes192-ctr,aes128-ctr";

bool cpuHasAes() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("aes");
#else
  return false;
#endif
}

int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 1000000 ? 1000000 : static_cast<int>(left);
}

void cleanse(std::string& s) {
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

}  // namespace

std::string secondsText(std::chrono::milliseconds d) {
  char buf[32];
  if (d.count() % 1000 == 0) {
    std::snprintf(buf, sizeof buf, "%llds", static_cast<long long>(d.count() / 1000));
  } else {
    std::snprintf(buf, sizeof buf, "%.1fs", static_cast<double>(d.count()) / 1000.0);
  }
  return buf;
}

Core::Core(DialConfig config, HostKeyCheck check, AuthMethod auth)
    : config_(std::move(config)), check_(std::move(check)), auth_(std::move(auth)) {
  wakeFd_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

Core::~Core() {
  UniqueFd untaken(config_.socketFd);  // a dial that ended before taking it
  cleanse(config_.password);
  cleanse(config_.keyPassphrase);
  cleanse(auth_.password);
}

std::string Core::lastError() const {
  const char* e = session_ ? ssh_get_error(session_.get()) : nullptr;
  return (e && *e) ? std::string(e) : std::string("ssh: unknown error");
}

Status Core::waitFor(const std::function<int()>& call, int againCode, Clock::time_point deadline,
                     const std::string& timeoutText, int* result) {
  for (;;) {
    int rc = call();
    if (rc != againCode) {
      *result = rc;
      return {};
    }
    int ms = remainingMs(deadline);
    if (ms == 0) return Error{timeoutText};
    ssh_event_dopoll(event_.get(), ms);
  }
}

Status Core::connectAndAuth() {
  session_.reset(ssh_new());
  event_.reset(ssh_event_new());
  if (!session_ || !event_ || wakeFd_.get() < 0) return Error{"ssh: cannot create a session"};
  ssh_session s = session_.get();
  if (config_.socketFd >= 0) {
    // From here the session owns it and closes it when freed.
    socket_t fd = config_.socketFd;
    config_.socketFd = -1;
    ssh_options_set(s, SSH_OPTIONS_FD, &fd);
  }
  // libssh reads "user@host" as a user and another host, while the host key
  // would be checked and trusted under the whole text.
  if (config_.host.find('@') != std::string::npos) return Error{"ssh: invalid host address \"" + config_.host + "\""};
  unsigned int port = static_cast<unsigned int>(config_.port);
  int nodelay = 1;
  bool processConfig = false;  // ~/.ssh/config must not change a stored host
  ssh_options_set(s, SSH_OPTIONS_HOST, config_.host.c_str());
  ssh_options_set(s, SSH_OPTIONS_PORT, &port);
  ssh_options_set(s, SSH_OPTIONS_USER, config_.username.c_str());
  ssh_options_set(s, SSH_OPTIONS_NODELAY, &nodelay);  // without it writes stall
  ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
  if (!config_.ciphers.empty()) {
    if (ssh_options_set(s, SSH_OPTIONS_CIPHERS_C_S, config_.ciphers.c_str()) != SSH_OK ||
        ssh_options_set(s, SSH_OPTIONS_CIPHERS_S_C, config_.ciphers.c_str()) != SSH_OK)
      return Error{"ssh: unsupported ciphers \"" + config_.ciphers + "\""};
  } else if (cpuHasAes()) {
    ssh_options_set(s, SSH_OPTIONS_CIPHERS_C_S, kAesFirstCiphers);
    ssh_options_set(s, SSH_OPTIONS_CIPHERS_S_C, kAesFirstCiphers);
  }
  ssh_set_blocking(s, 0);
  ssh_set_counters(s, &socketIn_, &received_);
  ssh_event_add_fd(event_.get(), wakeFd_.get(), POLLIN, &Core::onEventFd, this);

  const std::string address = config_.host + ":" + std::to_string(config_.port);
  const std::string limit = secondsText(config_.timeout);
  auto deadline = Clock::now() + config_.timeout;
  bool tcpUp = false;
  bool inEvent = false;
  int rc = ssh_connect(s);
  while (rc == SSH_AGAIN) {
    if (!inEvent) inEvent = ssh_event_add_session(event_.get(), s) == SSH_OK;
    if (!tcpUp) {
      int fd = ssh_get_fd(s);
      sockaddr_storage peer{};
      socklen_t len = sizeof peer;
      if (fd >= 0 && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        tcpUp = true;
        // The second limit covers the handshake and authentication together.
        deadline = Clock::now() + config_.timeout;
      }
    }
    int ms = remainingMs(deadline);
    if (ms == 0) {
      return Error{tcpUp ? "ssh: handshake timed out after " + limit
                         : "dial tcp " + address + ": connect timed out after " + limit};
    }
    ssh_event_dopoll(event_.get(), ms);
    rc = ssh_connect(s);
  }
  if (rc != SSH_OK) return Error{lastError()};
  if (!inEvent && ssh_event_add_session(event_.get(), s) != SSH_OK) return Error{"ssh: cannot poll the session"};

  ssh_key raw = nullptr;
  if (ssh_get_server_publickey(s, &raw) != SSH_OK) return Error{"ssh: handshake failed: " + lastError()};
  KeyPtr serverKey(raw);
  auto hostKey = hostKeyOf(serverKey.get());
  if (!hostKey) return Error{"ssh: handshake failed: " + hostKey.error()};
  if (check_) {
    Status verdict = check_(config_.host, config_.port, hostKey.value());
    if (!verdict) return Error{"ssh: handshake failed: " + verdict.error()};
  }

  const std::string timeoutText = "ssh: handshake timed out after " + limit;
  std::function<int()> call;
  switch (auth_.kind) {
    case AuthMethod::Kind::Password:
      call = [&] { return ssh_userauth_password(s, nullptr, auth_.password.c_str()); };
      break;
    case AuthMethod::Kind::PublicKey:
      call = [&] { return ssh_userauth_publickey(s, nullptr, auth_.key.get()); };
      break;
    case AuthMethod::Kind::Agent:
      if (ssh_set_agent_socket(s, auth_.agent.get()) != SSH_OK) return Error{"ssh: cannot use the agent socket"};
      agentFd_ = auth_.agent.release();  // libssh closes it when the session is freed
      call = [&] { return ssh_userauth_agent(s, nullptr); };
      break;
  }
  Status waited = waitFor(call, SSH_AUTH_AGAIN, deadline, timeoutText, &rc);
  // Authentication has ended: the agent is not needed any more, and neither
  // are the credentials.
  if (agentFd_ >= 0) ::shutdown(agentFd_, SHUT_RDWR);
  cleanse(auth_.password);
  cleanse(config_.password);
  cleanse(config_.keyPassphrase);
  auth_.key.reset();
  if (!waited) return waited;
  switch (rc) {
    case SSH_AUTH_SUCCESS:
      return {};
    case SSH_AUTH_DENIED:
    case SSH_AUTH_PARTIAL:
      return Error{"ssh: unable to authenticate: " + lastError()};
    default:
      return Error{lastError()};
  }
}

void Core::dropEvent() {
  if (!event_) return;
  // ssh_event_free would free the fd's poll handle but not the wrapper that
  // ssh_event_add_fd allocated for it: remove what was added first.
  if (wakeFd_.get() >= 0) ssh_event_remove_fd(event_.get(), wakeFd_.get());
  if (session_) ssh_event_remove_session(event_.get(), session_.get());
  event_.reset();
}

void Core::threadMain(std::promise<Status> dialed) {
  ioThread_.store(std::this_thread::get_id());
  Status st = connectAndAuth();
  if (!st) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ended_ = true;
      endReason_ = "ssh connection closed";
    }
    dropEvent();
    if (session_) ssh_disconnect(session_.get());
    session_.reset();
    dialed.set_value(std::move(st));
    return;
  }
  logLine("ssh", "connected to " + config_.host + ":" + std::to_string(config_.port) + " as " + config_.username);
  dialed.set_value({});
  serve();
  bool byItself;
  {
    std::lock_guard<std::mutex> lock(mu_);
    byItself = !stopRequested_;
  }
  teardown();
  if (byItself && config_.onLost) {
    std::string reason;
    {
      std::lock_guard<std::mutex> lock(mu_);
      reason = endReason_;
    }
    config_.onLost(reason);
  }
}

}  // namespace detail

const char* preferredCipher() { return detail::cpuHasAes() ? "aes256-gcm@openssh.com" : "chacha20-poly1305@openssh.com"; }

Result<std::unique_ptr<Connection>> dial(const DialConfig& config, HostKeyCheck check) {
  auto method = detail::buildAuthMethod(config);
  if (!method) {
    UniqueFd unused(config.socketFd);  // the dial owned it
    return std::move(method).takeError();
  }
  auto core = std::make_shared<detail::Core>(config, std::move(check), std::move(method).value());
  std::promise<Status> dialed;
  auto outcome = dialed.get_future();
  std::thread io([core, p = std::move(dialed)]() mutable { core->threadMain(std::move(p)); });
  Status st = outcome.get();
  if (!st) {
    io.join();
    return wrapError("ssh dial failed", st.error());
  }
  return std::unique_ptr<Connection>(new Connection(std::move(core), std::move(io)));
}

}  // namespace kelvor::ssh

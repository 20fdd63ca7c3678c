// Dialling and authenticating one SSH server: the only place the program
// opens an SSH connection.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "ssh/host_key.h"

namespace kelvor::ssh {

class Connection;

// Limit for the TCP connect, and again for the handshake plus authentication.
inline constexpr std::chrono::milliseconds kDialTimeout{15000};

// What dial needs from a host record (secrets already decrypted).
struct DialConfig {
  std::string host;  // used verbatim
  int port = 22;
  std::string username;
  std::string authType;  // "password", "key", "cert", "agent"; anything else means password
  std::string password;
  std::string keyFile;
  std::string keyPassphrase;  // empty: the key is not encrypted
  std::string certFile;
  std::chrono::milliseconds timeout = kDialTimeout;
  // Comma-separated cipher names, as OpenSSH's -c takes them; empty: ours
  // (AES-GCM first where the CPU has AES instructions, else libssh's order).
  std::string ciphers;
  // While the server sends nothing for this long, an SSH keepalive goes out;
  // after kKeepaliveMisses of them in a row go unanswered the connection
  // counts as lost. Zero: no keepalives.
  std::chrono::seconds keepaliveInterval{0};
  // Called once on the connection's I/O thread when the connection ends by
  // itself (the server or the network dropped it, or keepalives went
  // unanswered), never after close(). The text says why. Must not block on
  // the connection: hand the work to another thread.
  std::function<void(const std::string& reason)> onLost;
  // A connected stream socket to use instead of dialling host:port (a jump
  // host's tunnel); host and port still name the server for its key check.
  // dial() owns it in every case, failed dials included.
  int socketFd = -1;
};

inline constexpr int kKeepaliveMisses = 3;

// Called on the connection's I/O thread after key exchange and before any
// credential is sent; host and port are as dialled. A failure ends the dial
// with "ssh dial failed: ssh: handshake failed: <its text>".
using HostKeyCheck = std::function<Status(const std::string& host, int port, const HostKey& key)>;

// Connects, checks the host key and authenticates with exactly one method.
// Blocking, at most twice config.timeout. Thread-safe (calls share nothing).
Result<std::unique_ptr<Connection>> dial(const DialConfig& config, HostKeyCheck check);

// The cipher a dial offers first when DialConfig.ciphers is empty:
// aes256-gcm where the CPU has AES instructions, else chacha20-poly1305.
const char* preferredCipher();

}  // namespace kelvor::ssh

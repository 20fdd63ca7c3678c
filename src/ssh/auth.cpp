// The one authentication method of a dial, per the host's auth type.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/base64.h"
#include "common/paths.h"
#include "ssh/engine.h"

namespace kelvor::ssh::detail {

namespace {

// True when the key text is encrypted, in the OpenSSH or a PEM format.
bool isEncryptedKey(const std::string& text) {
  if (text.find("Proc-Type: 4,ENCRYPTED") != std::string::npos) return true;
  if (text.find("BEGIN ENCRYPTED PRIVATE KEY") != std::string::npos) return true;
  const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
  const std::string end = "-----END OPENSSH PRIVATE KEY-----";
  auto b = text.find(begin);
  auto e = text.find(end);
  if (b == std::string::npos || e == std::string::npos || e < b) return false;
  std::string body;
  for (char c : text.substr(b + begin.size(), e - b - begin.size()))
    if (!std::isspace(static_cast<unsigned char>(c))) body += c;
  auto raw = base64Decode(body);
  // "openssh-key-v1\0", then the cipher name as an SSH string.
  const std::size_t magic = 15;
  if (!raw || raw->size() < magic + 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(raw->data()) + magic;
  std::size_t n = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
  if (n > raw->size() - magic - 4) return false;
  return raw->substr(magic + 4, n) != "none";
}

Result<KeyPtr> loadPrivateKey(const std::string& path, const std::string& passphrase) {
  auto text = readWholeFile(path);
  if (!text) return wrapError("failed to read key file", text.error());
  ssh_key raw = nullptr;
  // Never NULL: OpenSSL would then prompt on the terminal.
  int rc = ssh_pki_import_privkey_base64(text.value().c_str(), passphrase.c_str(), nullptr, nullptr, &raw);
  KeyPtr key(raw);
  if (rc == SSH_OK && key && ssh_key_is_private(key.get())) return key;
  const std::string& t = text.value();
  std::string cause;
  if (isEncryptedKey(t)) {
    cause = passphrase.empty() ? "ssh: this private key is passphrase protected"
                               : "ssh: decryption failed: wrong passphrase";
  } else if (t.find("PRIVATE KEY-----") == std::string::npos) {
    cause = "ssh: no key found";
  } else {
    cause = "ssh: unsupported or malformed private key";
  }
  return wrapError("failed to parse private key", cause);
}

bool isCertificateType(enum ssh_keytypes_e t) {
  switch (t) {
    case SSH_KEYTYPE_DSS_CERT01:
    case SSH_KEYTYPE_RSA_CERT01:
    case SSH_KEYTYPE_ECDSA_P256_CERT01:
    case SSH_KEYTYPE_ECDSA_P384_CERT01:
    case SSH_KEYTYPE_ECDSA_P521_CERT01:
    case SSH_KEYTYPE_ED25519_CERT01:
    case SSH_KEYTYPE_SK_ECDSA_CERT01:
    case SSH_KEYTYPE_SK_ED25519_CERT01:
      return true;
    default:
      return false;
  }
}

Result<KeyPtr> loadCertificate(const std::string& path) {
  auto text = readWholeFile(path);
  if (!text) return wrapError("failed to read cert file", text.error());
  std::istringstream in(text.value());
  std::string type, b64;
  in >> type >> b64;
  if (type.empty() || b64.empty()) return wrapError("failed to parse certificate", "ssh: no key found");
  enum ssh_keytypes_e kt = ssh_key_type_from_name(type.c_str());
  if (kt == SSH_KEYTYPE_UNKNOWN) return wrapError("failed to parse certificate", "ssh: unknown key type " + type);
  ssh_key raw = nullptr;
  if (ssh_pki_import_pubkey_base64(b64.c_str(), kt, &raw) != SSH_OK || raw == nullptr)
    return wrapError("failed to parse certificate", "ssh: malformed key data");
  KeyPtr key(raw);
  if (!isCertificateType(ssh_key_type(key.get()))) return Error{"cert file does not contain an SSH certificate"};
  return key;
}

// Skips one SSH string at pos; false when the blob is too short.
bool skipString(const std::string& blob, std::size_t& pos) {
  if (blob.size() < pos + 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(blob.data()) + pos;
  std::size_t n = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
  if (blob.size() - pos - 4 < n) return false;
  pos += 4 + n;
  return true;
}

// A certificate blob is its type, a nonce, then the certified key's fields
// exactly as in that key's own blob after its type; libssh 0.10 does not
// compare them when it joins a certificate to a key.
bool certificateMatches(ssh_key cert, ssh_key priv) {
  ssh_key rawPub = nullptr;
  if (ssh_pki_export_privkey_to_pubkey(priv, &rawPub) != SSH_OK) return false;
  KeyPtr pub(rawPub);
  auto certKey = hostKeyOf(cert);
  auto plainKey = hostKeyOf(pub.get());
  if (!certKey || !plainKey) return false;
  const std::string& c = certKey.value().blob;
  const std::string& k = plainKey.value().blob;
  std::size_t cp = 0, kp = 0;
  if (!skipString(c, cp) || !skipString(c, cp) || !skipString(k, kp)) return false;
  return c.compare(cp, k.size() - kp, k, kp) == 0;
}

Result<UniqueFd> connectAgent(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path)
    return wrapError("failed to connect to ssh-agent", "dial unix " + path + ": socket path too long");
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return wrapError("failed to connect to ssh-agent", "socket: " + systemErrorText(errno));
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return wrapError("failed to connect to ssh-agent", "dial unix " + path + ": " + systemErrorText(errno));
  return fd;
}

}  // namespace

Result<AuthMethod> buildAuthMethod(const DialConfig& c) {
  AuthMethod m;
  if (c.authType == "key") {
    if (c.keyFile.empty()) return Error{"key file path is required for key authentication"};
    auto key = loadPrivateKey(c.keyFile, c.keyPassphrase);
    if (!key) return std::move(key).takeError();
    m.kind = AuthMethod::Kind::PublicKey;
    m.key = std::move(key).value();
    return m;
  }
  if (c.authType == "cert") {
    if (c.keyFile.empty() || c.certFile.empty())
      return Error{"key file and cert file are required for certificate authentication"};
    auto key = loadPrivateKey(c.keyFile, c.keyPassphrase);
    if (!key) return std::move(key).takeError();
    auto cert = loadCertificate(c.certFile);
    if (!cert) return std::move(cert).takeError();
    if (!certificateMatches(cert.value().get(), key.value().get()) ||
        ssh_pki_copy_cert_to_privkey(cert.value().get(), key.value().get()) != SSH_OK)
      return wrapError("failed to create cert signer", "ssh: certificate does not match the private key");
    m.kind = AuthMethod::Kind::PublicKey;
    m.key = std::move(key).value();
    return m;
  }
  if (c.authType == "agent") {
    const char* sock = std::getenv("SSH_AUTH_SOCK");
    if (sock == nullptr || *sock == '\0') return Error{"SSH_AUTH_SOCK not set — ssh-agent is not running"};
    auto fd = connectAgent(sock);
    if (!fd) return std::move(fd).takeError();
    m.kind = AuthMethod::Kind::Agent;
    m.agent = std::move(fd).value();
    return m;
  }
  // "password", and any other type, authenticates with the password.
  m.kind = AuthMethod::Kind::Password;
  m.password = c.password;
  return m;
}

}  // namespace kelvor::ssh::detail

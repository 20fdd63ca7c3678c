// The program's own known_hosts file: OpenSSH format, read in full, written
// one plain line per trusted key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "ssh/host_key.h"

namespace kelvor::ssh {

// Verdict texts of the check.
inline constexpr const char* kKeyUnknown = "knownhosts: key is unknown";
inline constexpr const char* kKeyMismatch = "knownhosts: key mismatch";
inline constexpr const char* kKeyRevoked = "knownhosts: key is revoked";

// One element of a host list, e.g. "*.example.com", "!bad.example.com", "[db]:2222".
struct HostPattern {
  bool negated = false;
  std::string host;  // may hold "*" and "?"
  int port = 22;     // from "[host]:port"; 22 for a plain pattern or "[host]"
};

// One entry of a known_hosts file.
struct KnownHostsEntry {
  enum class Marker { None, CertAuthority, Revoked };

  Marker marker = Marker::None;
  bool hashed = false;
  std::string salt;                   // hashed entries: raw HMAC key
  std::string hash;                   // hashed entries: raw HMAC-SHA1 of the host pattern
  std::vector<HostPattern> patterns;  // plain entries
  HostKey key;
  std::string comment;  // the rest of the line, unused

  // True when the entry's host field names this host and port (port 0 counts as 22).
  bool matches(std::string_view host, int port) const;
};

// Parses one line; nullopt for a blank or "#" line. The error is the bare reason.
Result<std::optional<KnownHostsEntry>> parseKnownHostsLine(std::string_view line);

// The host field written for host and port: "host", "[host]:port", or "[v6::addr]" on port 22.
std::string knownHostsPattern(std::string_view host, int port);

// The line TrustHostKey writes, line feed included.
std::string knownHostsLine(std::string_view host, int port, const HostKey& key);

// $HOME/.kelvssh/known_hosts; creates the folder (0700) and an empty file (0600) when missing.
Result<std::string> knownHostsPath();

// Appends the plain line for host:port and key to knownHostsPath(), after a line feed
// when the file's last line lacks one.
Status TrustHostKey(std::string_view host, int port, const HostKey& key);

// The same for an address "host:port" (the port after the last colon; "[v6]:port" allowed).
Status TrustHostKey(std::string_view address, const HostKey& key);

// Replaces the key on record for host:port: the ordinary lines that name this host
// and port alone (plain or hashed) are removed, and the plain line for key is added.
// Every other line, unreadable ones included, is kept as it was. The file is
// rewritten beside itself and renamed into place, so a failure leaves it unchanged.
Status ReplaceHostKey(std::string_view host, int port, const HostKey& key);

// A line that could not be read. It is set aside, and it blocks only the hosts it
// may concern: those its host field names, or every host when that field cannot
// be read or the line carries a marker (an unreadable "@revoked" line may revoke
// any key).
struct KnownHostsProblem {
  std::string error;  // "knownhosts: <path>:<line>: <reason>"
  bool anyHost = true;
  KnownHostsEntry hosts;  // the host field alone, when anyHost is false

  bool concerns(std::string_view host, int port) const { return anyHost || hosts.matches(host, port); }
};

// The entries of one known_hosts file, checked against presented server keys.
class KnownHostsChecker {
 public:
  // Reads and parses the file; a bad line fails with "knownhosts: <path>:<line>: <reason>".
  static Result<KnownHostsChecker> load(const std::string& path);

  // Parses file content; path only names the file in errors.
  static Result<KnownHostsChecker> parse(std::string_view content, const std::string& path);

  // As load() and parse(), but an unreadable line is set aside in problems()
  // instead of failing the whole file. load fails only when the file cannot be read.
  static Result<KnownHostsChecker> loadSkippingBadLines(const std::string& path);
  static KnownHostsChecker parseSkippingBadLines(std::string_view content, const std::string& path);

  // The error of the first unreadable line that may concern hostname:port, or null.
  // Such a host must not be checked at all: the line might hold its key or revoke it.
  const std::string* problemFor(std::string_view hostname, int port) const;

  // The keys of the ordinary lines that name hostname:port, in file order.
  std::vector<HostKey> recordedKeys(std::string_view hostname, int port) const;

  // Verdict for the key presented by the host dialled as hostname:port. remoteAddr, the
  // resolved network address, is not used for matching. OK, or one of the k* texts, or a
  // certificate's rejection.
  Status check(std::string_view hostname, int port, std::string_view remoteAddr, const HostKey& key) const;

  // check() with the clock given in Unix seconds (certificate validity).
  Status checkAt(std::string_view hostname, int port, const HostKey& key, uint64_t now) const;

  // True when an "@cert-authority" line names hostname:port, so a host certificate could pass.
  bool hasCertAuthorityFor(std::string_view hostname, int port) const;

  // The parsed entries in file order, blank and comment lines left out.
  const std::vector<KnownHostsEntry>& entries() const { return entries_; }
  const std::vector<KnownHostsProblem>& problems() const { return problems_; }

 private:
  bool isRevoked(const std::string& blob) const;
  Status checkCertificate(std::string_view hostname, int port, const HostKey& key, uint64_t now) const;

  static Result<KnownHostsChecker> parseLines(std::string_view content, const std::string& path, bool skipBad);

  std::vector<KnownHostsEntry> entries_;
  std::vector<KnownHostsProblem> problems_;
};

}  // namespace kelvor::ssh

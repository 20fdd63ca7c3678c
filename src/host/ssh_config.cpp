/*
 * Turns OpenSSH client configuration text into host entries, then works out which of them to add
 * to the stored hosts. Parser first gathers the blocks and aliases, recursing through Include
 * lines, and only then, in finish(), resolves each alias against all the blocks, because a block
 * further down can still supply a value. Wildcards, Match blocks and bad ports become notes, so
 * one such line does not stop the import. planSSHConfigImport() makes items from the entries in a
 * first pass and links their jump hosts in a second; the plan is its whole output.
 */
#include "host/ssh_config.h"

#include <glob.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace kelvor::host {
namespace {

constexpr int kMaxIncludeDepth = 16;  // as ssh's READCONF_MAX_DEPTH
// Files read through Include in all: depth alone lets a file that includes
// itself twice be read 2^16 times.
constexpr int kMaxIncludedFiles = 256;
constexpr std::streamsize kMaxFileBytes = 1 << 20;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Counting "\r" as blank lets files with CRLF line ends parse, since getline() leaves it on the
// line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One configuration line split as ssh does: the keyword ends at a blank or
// "=", one "=" may stand between it and the arguments, and an argument in
// double quotes may hold blanks. Nullopt for an unbalanced quote.
struct Line {
  std::string keyword;  // lower case
  std::vector<std::string> args;
};

std::optional<Line> splitLine(const std::string& raw) {
  size_t i = 0;
  const size_t n = raw.size();
  while (i < n && isBlank(raw[i])) ++i;
  Line out;
  size_t start = i;
  while (i < n && !isBlank(raw[i]) && raw[i] != '=') ++i;
  // "Port=22", "Port 22" and "Port = 22" all give keyword "port" and argument "22"; a second "="
  // would become part of the argument.
  out.keyword = lower(raw.substr(start, i - start));
  while (i < n && isBlank(raw[i])) ++i;
  if (i < n && raw[i] == '=') ++i;
  while (i < n) {
    while (i < n && isBlank(raw[i])) ++i;
    if (i >= n) break;
    if (raw[i] == '#') break;  // a comment after the arguments
    std::string arg;
    if (raw[i] == '"') {
      size_t close = raw.find('"', i + 1);
      if (close == std::string::npos) return std::nullopt;
      arg = raw.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      start = i;
      while (i < n && !isBlank(raw[i])) ++i;
      arg = raw.substr(start, i - start);
    }
    out.args.push_back(std::move(arg));
  }
  return out;
}

bool hasWildcard(const std::string& p) { return p.find_first_of("*?") != std::string::npos; }

std::string expandHome(const std::string& path, const std::string& home) {
  if (path == "~") return home;
  // With home "/home/u", "~/k" becomes "/home/u/k"; substr(1) keeps the slash.
  if (path.rfind("~/", 0) == 0) return home + path.substr(1);
  return path;
}

struct Setting {
  std::string keyword;
  std::vector<std::string> args;
  std::string file;
  int line = 0;
};

// The settings under one Host or Match line. A kMatch block collects its lines so that they do not
// fall to the block before it.
struct Block {
  enum Kind { kGlobal, kHost, kMatch } kind = kGlobal;
  std::vector<std::string> patterns;  // kHost: as written, "!" kept
  std::vector<Setting> settings;
};

struct Alias {
  std::string name;
  std::string file;
  int line = 0;
};

class Parser {
 public:
  Parser(std::string home, const IncludeReader& include) : home_(std::move(home)), include_(include) {
    blocks_.push_back(Block{});  // lines before the first Host apply to every host
  }

  // block is an index, not a reference, because push_back may move the blocks. It is also a copy,
  // so a Host line in a nested call does not change the caller's block. The top-level call passes
  // 0, the global block made by the constructor.
  void parse(const std::string& text, const std::string& file, size_t block, int depth) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
      ++lineNo;
      auto line = splitLine(raw);
      if (!line) {
        note(file, lineNo, raw, "unbalanced quotes");
        continue;
      }
      if (line->keyword.empty() || line->keyword[0] == '#') continue;
      if (line->keyword == "host") {
        block = hostBlock(*line, file, lineNo);
      } else if (line->keyword == "match") {
        Block b;
        b.kind = Block::kMatch;
        blocks_.push_back(std::move(b));
        block = blocks_.size() - 1;
        note(file, lineNo, "Match", "Match blocks are not imported");
      } else if (line->keyword == "include") {
        includeFiles(*line, file, lineNo, block, depth);
      } else {
        blocks_[block].settings.push_back({line->keyword, line->args, file, lineNo});
      }
    }
  }

  SSHConfig finish() {
    SSHConfig out;
    // resolve() can add notes about ports, so the notes are moved out only after it.
    for (const auto& a : aliases_) out.entries.push_back(resolve(a));
    out.notes = std::move(notes_);
    return out;
  }

 private:
  size_t hostBlock(const Line& line, const std::string& file, int lineNo) {
    Block b;
    b.kind = Block::kHost;
    b.patterns = line.args;
    for (const auto& p : line.args) {
      if (p.empty()) continue;
      // Patterns create no entry of their own but stay in the block, where they still give its
      // values to the aliases they match.
      if (p[0] == '!' || hasWildcard(p)) {
        if (p[0] != '!') note(file, lineNo, p, "wildcard pattern");
        continue;
      }
      // The repeated block is still stored: its values fill in keywords that earlier blocks leave
      // open.
      bool seen = std::any_of(aliases_.begin(), aliases_.end(), [&](const Alias& a) { return a.name == p; });
      if (seen) {
        note(file, lineNo, p, "defined again; the first block wins");
        continue;
      }
      aliases_.push_back({p, file, lineNo});
    }
    blocks_.push_back(std::move(b));
    return blocks_.size() - 1;
  }

  void includeFiles(const Line& line, const std::string& file, int lineNo, size_t block, int depth) {
    // The top text is depth 0, so files down to depth 16 are read, and an Include inside one at
    // depth 16 is refused.
    if (depth >= kMaxIncludeDepth) {
      note(file, lineNo, "Include", "included too deeply (a loop?)");
      return;
    }
    for (const auto& arg : line.args) {
      std::string pattern = expandHome(arg, home_);
      if (pattern.empty() || pattern[0] != '/') pattern = home_ + "/.ssh/" + pattern;
      auto files = include_ ? include_(pattern) : std::vector<IncludedFile>{};
      if (files.empty()) note(file, lineNo, arg, "Include names no readable file");
      // A Host line inside the included file opens a block there; after the
      // file the enclosing block goes on, as in ssh.
      for (const auto& f : files) {
        // The count runs over the whole parse, not per Include line: the 257th file is the first
        // one not read.
        if (++included_ > kMaxIncludedFiles) {
          note(file, lineNo, arg, "too many included files; the rest is not read");
          return;
        }
        parse(f.text, f.path, block, depth + 1);
      }
    }
  }

  static bool applies(const Block& b, const std::string& alias) {
    if (b.kind == Block::kGlobal) return true;
    if (b.kind == Block::kMatch) return false;
    bool matched = false;
    // A matching negation rejects the block wherever it stands: "*.lan !db.lan" applies to
    // "web.lan" but not to "db.lan". Negations alone never make a match.
    for (const auto& p : b.patterns) {
      if (!p.empty() && p[0] == '!') {
        if (sshPatternMatch(p.substr(1), alias)) return false;
      } else if (sshPatternMatch(p, alias)) {
        matched = true;
      }
    }
    return matched;
  }

  SSHConfigEntry resolve(const Alias& a) {
    SSHConfigEntry e;
    e.alias = a.name;
    e.file = a.file;
    e.line = a.line;
    std::map<std::string, bool> taken;
    // Blocks are visited in the order they were opened and the first accepted value stands, so a
    // specific block must precede a general one to override it.
    for (const auto& b : blocks_) {
      if (!applies(b, a.name)) continue;
      for (const auto& s : b.settings) {
        if (s.args.empty() || taken[s.keyword]) continue;
        const std::string& v = s.args[0];
        if (s.keyword == "hostname") {
          e.hostName = substituteHost(v, a.name);
        } else if (s.keyword == "port") {
          auto port = parsePort(v);
          // The keyword is not marked as taken, so a later valid Port can still apply.
          if (!port) {
            note(s.file, s.line, v, "not a port number");
            continue;
          }
          e.port = *port;
        } else if (s.keyword == "user") {
          e.user = v;
        } else if (s.keyword == "identityfile") {
          e.identityFile = expandHome(v, home_);
        } else if (s.keyword == "proxyjump") {
          // "none" is stored as empty yet still counts as taken, which keeps a later block from
          // adding a jump host.
          e.proxyJump = lower(v) == "none" ? "" : v;
        } else {
          continue;
        }
        taken[s.keyword] = true;
      }
    }
    return e;
  }

  static std::string substituteHost(const std::string& v, const std::string& alias) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
      // With alias "web", "%h.lan" becomes "web.lan" and "%%h" becomes "%h"; the extra ++i keeps
      // that h from being expanded. Other "%" sequences are copied as they are.
      if (v[i] == '%' && i + 1 < v.size() && (v[i + 1] == 'h' || v[i + 1] == '%')) {
        out += v[i + 1] == 'h' ? alias : "%";
        ++i;
      } else {
        out += v[i];
      }
    }
    return out;
  }

  static std::optional<int64_t> parsePort(const std::string& v) {
    // At most five digits reach stoll(), so it cannot overflow; "70000" gets that far and fails
    // the range check.
    if (v.empty() || v.size() > 5 || !std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return std::nullopt;
    int64_t p = std::stoll(v);
    if (p < 1 || p > 65535) return std::nullopt;
    return p;
  }

  void note(const std::string& file, int line, const std::string& what, const std::string& reason) {
    notes_.push_back({file, line, what, reason});
  }

  std::string home_;
  const IncludeReader& include_;
  std::vector<Block> blocks_;
  std::vector<Alias> aliases_;
  int included_ = 0;
  std::vector<SSHConfigNote> notes_;
};

// "[ssh://][user@]host[:port]" of one ProxyJump hop.
struct Hop {
  std::string user;
  std::string host;
  std::optional<int64_t> port;
};

Hop parseHop(std::string s) {
  Hop h;
  if (s.rfind("ssh://", 0) == 0) s = s.substr(6);
  if (auto at = s.rfind('@'); at != std::string::npos) {
    h.user = s.substr(0, at);
    s = s.substr(at + 1);
  }
  if (!s.empty() && s[0] == '[') {  // [v6-address]:port
    auto close = s.find(']');
    if (close != std::string::npos) {
      h.host = s.substr(1, close - 1);
      if (close + 1 < s.size() && s[close + 1] == ':') h.port = std::atoll(s.c_str() + close + 2);
      return h;
    }
  }
  // Exactly one colon means host:port, as in "gw:2222". A bare IPv6 address has several and is
  // kept whole, without a port.
  if (auto colon = s.rfind(':'); colon != std::string::npos && s.find(':') == colon) {
    h.port = std::atoll(s.c_str() + colon + 1);
    s = s.substr(0, colon);
  }
  h.host = s;
  return h;
}

}  // namespace

bool sshPatternMatch(const std::string& pattern, const std::string& text) {
  // Iterative glob with one back-tracking point, case-insensitive like ssh's host matching.
  size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  auto eq = [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); };
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && eq(pattern[p], text[t])))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string::npos) {
      // After a mismatch the star takes one more character and matching restarts behind it. For
      // "a*c" on "abcc" the star takes "b", then "bc", before the last "c" ends both strings.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

SSHConfig parseSSHConfig(const std::string& text, const std::string& fileName, const std::string& home,
                         const IncludeReader& include) {
  Parser parser(home, include);
  parser.parse(text, fileName, 0, 0);
  return parser.finish();
}

std::vector<IncludedFile> readIncludedFiles(const std::string& pattern) {
  std::vector<IncludedFile> out;
  glob_t g{};
  // glob() sorts its matches by default, so the order of the files, and with it which value comes
  // first, is stable.
  if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
    for (size_t i = 0; i < g.gl_pathc; ++i) {
      std::ifstream f(g.gl_pathv[i], std::ios::binary);
      if (!f) continue;
      std::string text(kMaxFileBytes, '\0');
      f.read(text.data(), kMaxFileBytes);
      text.resize(static_cast<size_t>(f.gcount()));
      out.push_back({g.gl_pathv[i], std::move(text)});
    }
  }
  globfree(&g);
  return out;
}

SSHConfigImportPlan planSSHConfigImport(const SSHConfig& cfg, const std::vector<Host>& existing,
                                        const std::string& defaultUser) {
  SSHConfigImportPlan plan;
  // Per entry: the plan item it became, or the existing host it duplicates.
  std::map<std::string, size_t> itemOf;
  std::map<std::string, std::string> existingOf;
  for (const auto& e : cfg.entries) {
    HostConfig h;
    h.name = e.alias;
    h.host = e.hostName.empty() ? e.alias : e.hostName;
    h.port = e.port.value_or(22);
    h.username = e.user.empty() ? defaultUser : e.user;
    if (!e.identityFile.empty()) {
      h.authType = kAuthKey;
      h.keyFile = e.identityFile;
    } else {
      h.authType = kAuthAgent;
    }
    // Compared after the defaults are filled in, so an entry without Port equals a stored host on
    // 22. The authentication type and key file do not count.
    auto same = std::find_if(existing.begin(), existing.end(), [&](const Host& x) {
      return x.name == h.name && x.host == h.host && x.port == h.port && x.username == h.username;
    });
    if (same != existing.end()) {
      existingOf[e.alias] = same->id;
      plan.skipped.push_back({e.file, e.line, e.alias, "already exists"});
      continue;
    }
    itemOf[e.alias] = plan.hosts.size();
    plan.hosts.push_back({std::move(h), std::nullopt, ""});
  }
  // A second pass, because a ProxyJump may name an alias that stands further down. Entries skipped
  // as duplicates have no item and get no jump host.
  for (const auto& e : cfg.entries) {
    auto it = itemOf.find(e.alias);
    if (it == itemOf.end() || e.proxyJump.empty()) continue;
    auto& item = plan.hosts[it->second];
    // Without a comma, rfind() gives npos and npos + 1 wraps to 0, taking the whole text; "a,b"
    // gives "b".
    std::string last = e.proxyJump.substr(e.proxyJump.rfind(',') + 1);
    if (last.size() != e.proxyJump.size())
      plan.skipped.push_back({e.file, e.line, e.proxyJump, "only the last hop of a ProxyJump chain is kept"});
    Hop hop = parseHop(last);
    // An alias in this plan comes first, then one that matched a stored host, then the other
    // stored hosts. The index check keeps an item from being its own jump host.
    if (auto j = itemOf.find(hop.host); j != itemOf.end() && j->second != it->second) {
      item.jumpItem = j->second;
    } else if (auto x = existingOf.find(hop.host); x != existingOf.end()) {
      item.jumpHostId = x->second;
    } else {
      auto found = std::find_if(existing.begin(), existing.end(), [&](const Host& x) {
        // A name match suffices; otherwise address and port must agree, with 22 for a missing
        // port, and the user only when the hop gives one.
        if (x.name == hop.host) return true;
        return x.host == hop.host && x.port == hop.port.value_or(22) && (hop.user.empty() || x.username == hop.user);
      });
      if (found != existing.end()) {
        item.jumpHostId = found->id;
      } else {
        plan.skipped.push_back({e.file, e.line, e.proxyJump, "jump host not found; imported without it"});
      }
    }
  }
  return plan;
}

}  // namespace kelvor::host

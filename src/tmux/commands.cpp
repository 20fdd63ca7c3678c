/*
 * Builds shell command lines that drive tmux and turns the text they print into structs and then
 * JSON. The builders quote names for the shell but do not check them, so a caller that wants names
 * refused has to call checkSessionName or checkSessionTarget first. Commands that name an existing
 * session go through exactSession or exactSessionPane, while those that may create one pass the
 * bare name. The separator written into a format string is the one the parsers split at, so the
 * two sides must change together. Nothing here runs a command or keeps state.
 */
#include "tmux/commands.h"

#include <charconv>

#include "ssh/shell_quote.h"

namespace kelvor::tmux {

namespace {

using ssh::shellQuote;

// The result is a view into the caller's buffer, so it must not outlive that text.
std::string_view trimSpace(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view orMain(std::string_view name) { return name.empty() ? std::string_view("main") : name; }

// A whole decimal number with an optional sign; 0 for anything else, overflow included.
int64_t decimalOrZero(std::string_view s) {
  // from_chars takes a leading "-" but not "+", so the plus sign is dropped by hand.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The ptr test demands that the whole text was read: "12a" parses as 12 but stops before the
  // "a", and so gives 0.
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return 0;
  return v;
}

// A session as a target of its own ("=name") or of its current pane ("=name:").
std::string exactSession(std::string_view name) { return shellQuote("=" + std::string(name)); }
// The trailing ":" ends the session part of the target, leaving tmux to pick the current window
// and pane.
std::string exactSessionPane(std::string_view name) { return shellQuote("=" + std::string(name) + ":"); }

// Keeps an error message on one line whatever the name holds: a newline becomes \x0a, while a
// quote or backslash gets a backslash in front. Bytes from 0x80 up pass unchanged, so UTF-8 names
// stay readable.
std::string quotedForMessage(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  // The bytes must be unsigned: with a signed char, a byte from 0x80 up would be negative and
  // count as below 0x20.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

namespace {

// The first rule broken decides the message, so "a#b:c" is refused for its "#". An empty name
// passes; attachCommand and newSessionCommand replace it with "main".
Status checkName(std::string_view name, bool existing) {
  auto refuse = [&](const std::string& why) {
    return Error{"tmux session name " + quotedForMessage(name) + " cannot be used: " + why};
  };
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return refuse("it contains a control character");
  }
  if (name.find('#') != std::string_view::npos) return refuse("tmux reads \"#\" as the start of a format");
  if (name.find_first_of(":.") != std::string_view::npos) return refuse("tmux does not keep \":\" or \".\" in names");
  if (!existing && name.find_first_of("$\\") != std::string_view::npos) {
    return refuse("tmux keeps \"$\" and \"\\\" escaped, so the session could not be found by this name");
  }
  // front() is undefined on an empty view, hence the test before it.
  if (!name.empty() && name.front() == '@') return refuse("a name starting with \"@\" reads as a window id");
  return {};
}

}  // namespace

Status checkSessionName(std::string_view name) { return checkName(name, false); }

Status checkSessionTarget(std::string_view name) { return checkName(name, true); }

std::string attachCommand(std::string_view name) { return "tmux new-session -A -s " + shellQuote(orMain(name)); }

std::string newSessionCommand(std::string_view name) { return "tmux new-session -d -s " + shellQuote(orMain(name)); }

std::string killCommand(std::string_view name) { return "tmux kill-session -t " + exactSession(name); }

// Only the old name is a target and gets "="; in front of the new name it would become part of the
// name.
std::string renameCommand(std::string_view oldName, std::string_view newName) {
  return "tmux rename-session -t " + exactSession(oldName) + " " + shellQuote(newName);
}

// Single quotes keep the shell from reading "#" and "|" in the format. Since "|| true" hides the
// exit status, a failure shows only as empty output.
std::string activeWindowCommand(std::string_view session) {
  return "tmux display-message -t " + exactSessionPane(session) + " -p '#{session_name}" +
         std::string(kFieldSeparator) + "#{window_name}' 2>/dev/null || true";
}

std::string splitWindowCommand(std::string_view target) {
  if (target.empty()) return "tmux split-window";
  // The whole target is quoted after "=", so "work:1.0" becomes "=work:1.0": exact session, then
  // window and pane.
  if (target.find(':') != std::string_view::npos) return "tmux split-window -t " + shellQuote("=" + std::string(target));
  return "tmux split-window -t " + exactSessionPane(target);
}

bool parseAvailable(std::string_view output) { return trimSpace(output) == "yes"; }

// For example "dev|||3|||100|||1" gives name "dev", 3 windows, created 100, attached. A count that
// is not a number becomes 0 and does not drop the line.
std::vector<TmuxSession> parseSessions(std::string_view output) {
  std::vector<TmuxSession> sessions;
  output = trimSpace(output);
  while (!output.empty()) {
    std::size_t nl = output.find('\n');
    std::string_view line = output.substr(0, nl);
    // The last line has no newline; npos + 1 would wrap to 0, remove nothing and loop forever.
    output.remove_prefix(nl == std::string_view::npos ? output.size() : nl + 1);
    if (line.empty()) continue;

    std::vector<std::string_view> parts;
    while (true) {
      std::size_t sep = line.find(kFieldSeparator);
      parts.push_back(line.substr(0, sep));
      if (sep == std::string_view::npos) break;
      line.remove_prefix(sep + kFieldSeparator.size());
    }
    // Fields after the fourth are ignored.
    if (parts.size() < 4) continue;
    sessions.push_back(TmuxSession{std::string(parts[0]), decimalOrZero(parts[1]), decimalOrZero(parts[2]),
                                   parts[3] == "1"});
  }
  return sessions;
}

// Single quotes around the output are stripped as well as blanks. Only the first separator splits,
// so "a|||b|||c" gives window "b|||c". Empty output gives two empty names.
TmuxWindowInfo parseActiveWindow(std::string_view output) {
  output = trimSpace(output);
  while (!output.empty() && output.front() == '\'') output.remove_prefix(1);
  while (!output.empty() && output.back() == '\'') output.remove_suffix(1);
  std::size_t sep = output.find(kFieldSeparator);
  if (sep == std::string_view::npos) return TmuxWindowInfo{std::string(output), ""};
  return TmuxWindowInfo{std::string(output.substr(0, sep)), std::string(output.substr(sep + kFieldSeparator.size()))};
}

nlohmann::ordered_json toJson(const TmuxSession& s) {
  // The library reads a list of pairs that each start with a string as an object, and ordered_json
  // keeps the keys in the order written.
  return nlohmann::ordered_json{
      {"name", s.name}, {"windows", s.windows}, {"created", s.created}, {"attached", s.attached}};
}

nlohmann::ordered_json toJson(const std::vector<TmuxSession>& sessions) {
  if (sessions.empty()) return nullptr;
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const TmuxSession& s : sessions) out.push_back(toJson(s));
  return out;
}

nlohmann::ordered_json toJson(const TmuxWindowInfo& w) {
  return nlohmann::ordered_json{{"session", w.session}, {"window", w.window}};
}

}  // namespace kelvor::tmux

// tmux command lines run on a server, and readers of their output. Pure functions.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace kelvor::tmux {

// Separates fields in the format strings below.
inline constexpr std::string_view kFieldSeparator = "|||";

// Prints "yes" when tmux is installed, "no" otherwise.
inline constexpr std::string_view kAvailabilityCommand = "command -v tmux >/dev/null 2>&1 && echo yes || echo no";

// One line per session: name, windows, created, attached; nothing when no server runs.
inline constexpr std::string_view kListSessionsCommand =
    "tmux ls -F '#{session_name}|||#{session_windows}|||#{session_created}|||#{session_attached}' 2>/dev/null || "
    "true";

struct TmuxSession {
  std::string name;
  int64_t windows = 0;
  int64_t created = 0;    // Unix seconds
  bool attached = false;  // tmux printed exactly "1"
};

// The active session and window names.
struct TmuxWindowInfo {
  std::string session;
  std::string window;
};

// OK for a name tmux keeps and finds as written. Refused: "#" (tmux expands formats
// such as "#(command)" in names), ":" and "." (target separators, which tmux also
// rewrites in names), "$" and "\" (stored escaped, so the session could not be
// named again), a leading "@" (a window id), and control characters.
// The error reads: tmux session name "<name>" cannot be used: <why>.
Status checkSessionName(std::string_view name);
// The same for naming a session that exists, which may carry the "\$" and "\\"
// tmux stored (as its listing shows them): only "$" and "\" are let through.
Status checkSessionTarget(std::string_view name);

// Session names are targeted exactly ("=name"), so that "ab" never reaches "abc".
// Attaches the session, creating it first when missing; "" means "main".
std::string attachCommand(std::string_view name);
// Creates a detached session; "" means "main".
std::string newSessionCommand(std::string_view name);
std::string killCommand(std::string_view name);
std::string renameCommand(std::string_view oldName, std::string_view newName);
// Prints "session|||window" of the target, or nothing when tmux fails.
std::string activeWindowCommand(std::string_view session);
// Splits the target's window; "" splits the current one. A target with ":" names a
// window or pane of a session ("work:1.0"); anything else is a session name.
std::string splitWindowCommand(std::string_view target);

// True when the availability command's output, trimmed, is exactly "yes".
bool parseAvailable(std::string_view output);
// Sessions of the listing command's output in order; malformed lines are skipped.
std::vector<TmuxSession> parseSessions(std::string_view output);
// Names from the active-window command's output; no separator: all of it is the session.
TmuxWindowInfo parseActiveWindow(std::string_view output);

// Keys "name", "windows", "created", "attached".
nlohmann::ordered_json toJson(const TmuxSession& s);
// An array, or null when there are no sessions.
nlohmann::ordered_json toJson(const std::vector<TmuxSession>& sessions);
// Keys "session", "window".
nlohmann::ordered_json toJson(const TmuxWindowInfo& w);

}  // namespace kelvor::tmux

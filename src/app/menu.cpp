/*
 * Builds the application menu as plain data and takes its shortcut texts apart. Small helpers make
 * one kind of item each, filling in just the fields that its action needs, and buildMenu arranges
 * them under the top-level entries. The two accelerator functions read the same "cmdorctrl+"
 * notation that the items are written in, so a change to that notation must be made in both
 * places.
 */
#include "app/menu.h"

namespace kelvor::app {

namespace {

// Fields are given by position, and several neighbours are strings, so reordering MenuItem's
// members could compile and still mix up texts.
MenuItem emit(std::string label, std::string accel, std::string event) {
  return MenuItem{std::move(label), std::move(accel), MenuAction::Emit, std::move(event), {}};
}

// Relies on MenuItem's default action being Separator.
MenuItem separator() { return MenuItem{}; }

MenuItem edit(std::string label, std::string command) {
  return MenuItem{std::move(label), {}, MenuAction::EditCommand, {}, std::move(command)};
}

MenuItem preferences() { return emit("Preferences\u2026", "cmdorctrl+,", "menu:settings"); }

MenuItem quit() { return MenuItem{"Quit KelvorSSH", "cmdorctrl+q", MenuAction::Quit, {}, {}}; }

}  // namespace

Menu buildMenu() {
  Menu m;
  m.push_back({"KelvorSSH",
               {MenuItem{"About KelvorSSH", {}, MenuAction::About, {}, {}}, preferences(), separator(), quit()}});
  m.push_back({"File",
               {emit("New Connection", "cmdorctrl+n", "menu:new-connection"),
                emit("New Tab", "cmdorctrl+t", "menu:new-tab"), emit("Close Tab", "cmdorctrl+w", "menu:close-tab"),
                separator(), preferences(), separator(), quit()}});
  // The edit entries carry no shortcut: the page's own keys (Ctrl+C in a
  // terminal is an interrupt) must reach it untouched.
  m.push_back({"Edit",
               {edit("Undo", "Undo"), edit("Redo", "Redo"), separator(), edit("Cut", "Cut"), edit("Copy", "Copy"),
                edit("Paste", "Paste"), separator(), edit("Select All", "SelectAll")}});
  m.push_back({"View",
               {emit("Toggle Hosts Panel", "cmdorctrl+b", "menu:toggle-sidebar"),
                // Locks only while secure mode is on; the page decides.
                emit("Lock Now", "cmdorctrl+shift+l", "menu:lock"), separator(),
                emit("Zoom In", "cmdorctrl+=", "menu:zoom-in"), emit("Zoom Out", "cmdorctrl+-", "menu:zoom-out"),
                emit("Reset Zoom", "cmdorctrl+0", "menu:zoom-reset")}});
  m.push_back({"Help", {MenuItem{"Report Issue", {}, MenuAction::ReportIssue, {}, {}}}});
  return m;
}

std::string acceleratorKey(const std::string& accelerator) {
  static const std::string prefix = "cmdorctrl+";
  static const std::string shift = "shift+";
  if (accelerator.rfind(prefix, 0) != 0) return {};
  std::string key = accelerator.substr(prefix.size());
  // "cmdorctrl+shift+l" is first cut to "shift+l", then to "l". The size test keeps a bare
  // "shift+" from becoming an empty key.
  if (key.rfind(shift, 0) == 0 && key.size() > shift.size()) key.erase(0, shift.size());
  return key;
}

bool acceleratorHasShift(const std::string& accelerator) { return accelerator.rfind("cmdorctrl+shift+", 0) == 0; }

}  // namespace kelvor::app

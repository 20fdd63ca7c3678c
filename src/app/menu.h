// The application menu as plain data: the desktop shell renders it, and
// tests read it without a window.
#pragma once

#include <string>
#include <vector>

namespace kelvor::app {

// What choosing an item does.
enum class MenuAction {
  Separator,     // a separator line, not an item
  Emit,          // emit `event` without arguments
  About,         // the information dialog
  Quit,          // stop the application through shutdown
  ReportIssue,   // open the issue tracker in the system browser
  EditCommand,   // run `editCommand` on the page (Undo, Cut, Paste, ...)
};

struct MenuItem {
  std::string label;
  // "cmdorctrl+<key>" or "cmdorctrl+shift+<key>" with the key lower-cased,
  // or empty for no shortcut.
  std::string accelerator;
  MenuAction action = MenuAction::Separator;
  std::string event;        // for Emit: "menu:..."
  std::string editCommand;  // for EditCommand: the web view's editing command name
};

struct MenuEntry {
  std::string label;
  std::vector<MenuItem> items;
};

using Menu = std::vector<MenuEntry>;

// The top-level entries in order: KelvorSSH, File, Edit, View, Help.
Menu buildMenu();

// The key of an accelerator ("cmdorctrl+," → ",", "cmdorctrl+shift+l" →
// "l"); empty when it has none.
std::string acceleratorKey(const std::string& accelerator);
// Whether the accelerator also needs Shift ("cmdorctrl+shift+<key>").
bool acceleratorHasShift(const std::string& accelerator);

}  // namespace kelvor::app

// The application menu model the window renders.
#include "app/menu.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kelvor::app {
namespace {

// Builds the menu model and compares it with the expected labels, order, shortcuts and event
// names, without opening a window. Each test calls buildMenu itself and addresses entries and
// items by position, with separators counted as items, so inserting an item shifts the indexes
// used further down. The labels helper turns an entry into a flat list with "-" for separators,
// which lets one comparison cover both wording and grouping. The accelerator helpers are checked
// on plain strings at the end.
std::vector<std::string> labels(const MenuEntry& e) {
  std::vector<std::string> out;
  for (auto& i : e.items) out.push_back(i.action == MenuAction::Separator ? "-" : i.label);
  return out;
}

TEST(Menu, EntriesAndItemsInOrder) {
  Menu m = buildMenu();
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[0].label, "KelvorSSH");
  EXPECT_EQ(labels(m[0]), (std::vector<std::string>{"About KelvorSSH", "Preferences\u2026", "-", "Quit KelvorSSH"}));
  EXPECT_EQ(m[1].label, "File");
  EXPECT_EQ(labels(m[1]), (std::vector<std::string>{"New Connection", "New Tab", "Close Tab", "-", "Preferences\u2026",
                                                    "-", "Quit KelvorSSH"}));
  EXPECT_EQ(m[2].label, "Edit");
  EXPECT_EQ(m[3].label, "View");
  EXPECT_EQ(labels(m[3]),
            (std::vector<std::string>{"Toggle Hosts Panel", "Lock Now", "-", "Zoom In", "Zoom Out", "Reset Zoom"}));
  EXPECT_EQ(m[4].label, "Help");
  EXPECT_EQ(labels(m[4]), (std::vector<std::string>{"Report Issue"}));
}

TEST(Menu, ShortcutsAndEvents) {
  // Keyed by label, so the two Preferences items share one row and must agree on shortcut and
  // event. A new emitting item needs a row here, or the lookup below fails.
  std::map<std::string, std::pair<std::string, std::string>> want = {
      {"New Connection", {"cmdorctrl+n", "menu:new-connection"}},
      {"New Tab", {"cmdorctrl+t", "menu:new-tab"}},
      {"Close Tab", {"cmdorctrl+w", "menu:close-tab"}},
      {"Preferences\u2026", {"cmdorctrl+,", "menu:settings"}},
      {"Toggle Hosts Panel", {"cmdorctrl+b", "menu:toggle-sidebar"}},
      {"Lock Now", {"cmdorctrl+shift+l", "menu:lock"}},
      {"Zoom In", {"cmdorctrl+=", "menu:zoom-in"}},
      {"Zoom Out", {"cmdorctrl+-", "menu:zoom-out"}},
      {"Reset Zoom", {"cmdorctrl+0", "menu:zoom-reset"}},
  };
  std::set<std::string> events;
  int emitting = 0;
  for (auto& entry : buildMenu()) {
    for (auto& item : entry.items) {
      if (item.action != MenuAction::Emit) continue;
      emitting++;
      auto it = want.find(item.label);
      // This has to be the fatal form: the next lines dereference the iterator.
      ASSERT_NE(it, want.end()) << item.label;
      EXPECT_EQ(item.accelerator, it->second.first) << item.label;
      EXPECT_EQ(item.event, it->second.second) << item.label;
      events.insert(item.event);
    }
  }
  EXPECT_EQ(emitting, 10);  // Preferences… twice
  // Nine labels must give nine different events; two items sharing a name by mistake would shrink
  // the set.
  EXPECT_EQ(events.size(), 9u);
}

TEST(Menu, ItemsThatActDirectly) {
  Menu m = buildMenu();
  EXPECT_EQ(m[0].items[0].action, MenuAction::About);
  EXPECT_TRUE(m[0].items[0].accelerator.empty());
  EXPECT_TRUE(m[0].items[0].event.empty());
  // Quit is item 3 of the first entry and item 6 of File: three tab and connection items, a
  // separator, Preferences and another separator come before it.
  for (auto* quit : {&m[0].items[3], &m[1].items[6]}) {
    EXPECT_EQ(quit->action, MenuAction::Quit);
    EXPECT_EQ(quit->accelerator, "cmdorctrl+q");
  }
  EXPECT_EQ(m[4].items[0].action, MenuAction::ReportIssue);
  EXPECT_TRUE(m[4].items[0].accelerator.empty());
}

TEST(Menu, EditEntriesActOnThePageWithoutShortcuts) {
  std::vector<std::string> commands;
  const auto menu = buildMenu();  // kept: a loop over a part of a temporary would outlive it
  for (auto& i : menu[2].items) {
    if (i.action == MenuAction::Separator) continue;
    EXPECT_EQ(i.action, MenuAction::EditCommand);
    EXPECT_TRUE(i.accelerator.empty()) << i.label;
    commands.push_back(i.editCommand);
  }
  // These are command names and not labels, hence "SelectAll" in one word. The order follows the
  // menu.
  EXPECT_EQ(commands, (std::vector<std::string>{"Undo", "Redo", "Cut", "Copy", "Paste", "SelectAll"}));
}

TEST(Menu, AcceleratorKey) {
  EXPECT_EQ(acceleratorKey("cmdorctrl+,"), ",");
  EXPECT_EQ(acceleratorKey("cmdorctrl+q"), "q");
  EXPECT_EQ(acceleratorKey(""), "");
  // Without the cmdorctrl prefix there is no key to report, so the result is empty rather than
  // "q".
  EXPECT_EQ(acceleratorKey("alt+q"), "");
  // Shift is left out of the key and asked for separately through acceleratorHasShift; a caller
  // needs both to tell this from plain cmdorctrl+l.
  EXPECT_EQ(acceleratorKey("cmdorctrl+shift+l"), "l");
  EXPECT_TRUE(acceleratorHasShift("cmdorctrl+shift+l"));
  EXPECT_FALSE(acceleratorHasShift("cmdorctrl+l"));
  EXPECT_FALSE(acceleratorHasShift(""));
}

}  // namespace
}  // namespace kelvor::app

// A dialog provider that answers with prepared paths and records what was asked.
#pragma once

#include <deque>
#include <string>

#include "bridge/dialogs.h"

namespace kelvor::testing {

// Every dialog ends in answer(), so one queue serves opening, saving and folder choice in call
// order. A path that no dialog consumed stays queued for the next one.
class FakeDialogs : public bridge::DialogProvider {
 public:
  std::deque<std::string> answers;  // next paths to return; empty = cancelled
  // Only the latest dialog is kept; opening a file or choosing a folder resets the default name to
  // "".
  std::string lastTitle, lastDefaultName;
  std::vector<bridge::FileFilter> lastFilters;

  Result<std::string> openFile(const std::string& title, const std::vector<bridge::FileFilter>& filters) override {
    return answer(title, "", filters);
  }
  Result<std::string> chooseFolder(const std::string& title) override { return answer(title, "", {}); }
  Result<std::string> saveFile(const std::string& title, const std::string& defaultName,
                               const std::vector<bridge::FileFilter>& filters) override {
    return answer(title, defaultName, filters);
  }

 private:
  Result<std::string> answer(const std::string& title, const std::string& def,
                             const std::vector<bridge::FileFilter>& filters) {
    // Recorded before the queue is checked, so a cancelled dialog leaves its title and filters
    // too.
    lastTitle = title;
    lastDefaultName = def;
    lastFilters = filters;
    // Cancelling is a successful result with an empty path, not an error.
    if (answers.empty()) return std::string();
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace kelvor::testing

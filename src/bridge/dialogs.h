// Native file dialogs behind one interface. The desktop window shows GTK
// dialogs; in browser mode the page is asked and answers through DialogResponse.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/events.h"
#include "common/result.h"

namespace kelvor::bridge {

struct FileFilter {
  std::string displayName;  // "KelvorSSH Host Export (*.json)"
  std::string pattern;      // "*.json"
};

// Every call blocks until the user decides; an empty path means cancelled.
class DialogProvider {
 public:
  virtual ~DialogProvider() = default;
  virtual Result<std::string> openFile(const std::string& title, const std::vector<FileFilter>& filters) = 0;
  virtual Result<std::string> chooseFolder(const std::string& title) = 0;
  virtual Result<std::string> saveFile(const std::string& title, const std::string& defaultName,
                                       const std::vector<FileFilter>& filters) = 0;
};

// Asks the page with the event "dialog:request" and waits for respond().
class PageDialogs : public DialogProvider {
 public:
  explicit PageDialogs(EventBus& events, std::chrono::milliseconds timeout = std::chrono::minutes(10))
      : events_(events), timeout_(timeout) {}
  ~PageDialogs() override { cancelAll(); }

  Result<std::string> openFile(const std::string& title, const std::vector<FileFilter>& filters) override;
  Result<std::string> chooseFolder(const std::string& title) override;
  Result<std::string> saveFile(const std::string& title, const std::string& defaultName,
                               const std::vector<FileFilter>& filters) override;

  // The page's answer; "no dialog is waiting for request <id>" when unknown.
  Status respond(const std::string& requestId, const std::string& path);
  // Ends every waiting dialog as cancelled (shutdown).
  void cancelAll();

 private:
  Result<std::string> ask(const std::string& kind, const std::string& title, const std::string& defaultName,
                          const std::vector<FileFilter>& filters);
  struct Pending {
    bool done = false;
    std::string path;
  };
  EventBus& events_;
  std::chrono::milliseconds timeout_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, Pending> pending_;
  bool closed_ = false;
};

}  // namespace kelvor::bridge

// Native file dialogs for the desktop window: GTK file choosers shown on the
// main thread while the calling back-end thread waits for the answer.
#pragma once

#include <gtk/gtk.h>


#include "bridge/dialogs.h"
#include "shell/main_loop.h"

namespace kelvor::shell {

class GtkDialogs : public bridge::DialogProvider {
 public:
  explicit GtkDialogs(MainDispatcher& main) : main_(main) {}

  // The window the dialogs belong to; main thread, before the first dialog.
  void setParent(GtkWindow* parent) { parent_ = parent; }

  Result<std::string> openFile(const std::string& title, const std::vector<bridge::FileFilter>& filters) override;
  Result<std::string> chooseFolder(const std::string& title) override;
  Result<std::string> saveFile(const std::string& title, const std::string& defaultName,
                               const std::vector<bridge::FileFilter>& filters) override;

 private:
  Result<std::string> ask(GtkFileChooserAction action, const std::string& title, const std::string& defaultName,
                          const std::vector<bridge::FileFilter>& filters);
  MainDispatcher& main_;
  GtkWindow* parent_ = nullptr;  // main thread only
};

}  // namespace kelvor::shell

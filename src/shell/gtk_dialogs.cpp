/*
 * Shows a file chooser on the main thread while the asking thread sleeps on a future. The three
 * public calls differ only in what they pass to ask(), which posts the building of the dialog;
 * onResponse() later fulfils the promise. Cancelling, closing the window and a closed dispatcher
 * all come back as an empty string, not as an error. ask() must not be called on the main thread,
 * which would then wait for a dialog that only it can show.
 */
#include "shell/gtk_dialogs.h"

#include <future>
#include <memory>

namespace kelvor::shell {

namespace {

// Lives as long as its dialog; destroyed unanswered (the window closed) it
// breaks the promise, which the waiting thread reads as cancelled.
struct DialogRequest {
  std::promise<std::string> answer;
};

constexpr const char* kRequestKey = "kelvor-dialog-request";

void onResponse(GtkDialog* dialog, int response, gpointer) {
  auto* req = static_cast<DialogRequest*>(g_object_get_data(G_OBJECT(dialog), kRequestKey));
  std::string path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = f;
      g_free(f);
    }
  }
  // The answer is set before the data is cleared, because clearing it deletes the request, and a
  // promise deleted unanswered would read as cancelled.
  if (req) req->answer.set_value(path);
  g_object_set_data(G_OBJECT(dialog), kRequestKey, nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void addFilters(GtkFileChooser* chooser, const std::vector<bridge::FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* ff = gtk_file_filter_new();
    gtk_file_filter_set_name(ff, f.displayName.c_str());
    // "*.pem;*.key" names several patterns.
    gchar** patterns = g_strsplit(f.pattern.c_str(), ";", -1);
    // "*.pem; *.key;" splits into "*.pem", " *.key" and an empty piece: the space is stripped and
    // the empty piece skipped.
    for (gchar** p = patterns; *p; ++p) {
      g_strstrip(*p);
      if (**p) gtk_file_filter_add_pattern(ff, *p);
    }
    g_strfreev(patterns);
    gtk_file_chooser_add_filter(chooser, ff);
  }
}

}  // namespace

Result<std::string> GtkDialogs::openFile(const std::string& title, const std::vector<bridge::FileFilter>& filters) {
  return ask(GTK_FILE_CHOOSER_ACTION_OPEN, title, "", filters);
}

Result<std::string> GtkDialogs::chooseFolder(const std::string& title) {
  return ask(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, "", {});
}

Result<std::string> GtkDialogs::saveFile(const std::string& title, const std::string& defaultName,
                                         const std::vector<bridge::FileFilter>& filters) {
  return ask(GTK_FILE_CHOOSER_ACTION_SAVE, title, defaultName, filters);
}

Result<std::string> GtkDialogs::ask(GtkFileChooserAction action, const std::string& title,
                                    const std::string& defaultName, const std::vector<bridge::FileFilter>& filters) {
  // std::function needs a copyable closure and a unique_ptr is not, so the copies share one
  // pointer to the request.
  auto req = std::make_shared<std::unique_ptr<DialogRequest>>(std::make_unique<DialogRequest>());
  auto answer = (*req)->answer.get_future();
  bool posted = main_.post([this, req, action, title, defaultName, filters] {
    const char* accept = action == GTK_FILE_CHOOSER_ACTION_SAVE            ? "_Save"
                         : action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "_Select"
                                                                           : "_Open";
    GtkWidget* dlg = gtk_file_chooser_dialog_new(title.c_str(), parent_, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                 accept, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dlg), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dlg), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
    auto* chooser = GTK_FILE_CHOOSER(dlg);
    addFilters(chooser, filters);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (!defaultName.empty()) gtk_file_chooser_set_current_name(chooser, defaultName.c_str());
    }
    // From here the dialog owns the request, and GLib runs the deleter when the data is cleared or
    // the dialog is finalized.
    g_object_set_data_full(G_OBJECT(dlg), kRequestKey, req->release(),
                           [](gpointer p) { delete static_cast<DialogRequest*>(p); });
    g_signal_connect(dlg, "response", G_CALLBACK(onResponse), nullptr);
    gtk_widget_show(dlg);
  });
  if (!posted) return std::string();
  // Without this, the caller's own reference would keep the promise alive when the closure is
  // dropped unrun, and get() would never return.
  req.reset();  // a request the main loop never took breaks its promise here
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::string();  // the window closed: cancelled
  }
}

}  // namespace kelvor::shell

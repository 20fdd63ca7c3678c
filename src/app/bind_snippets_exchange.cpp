// Shortcodes on their own in a JSON file: export all of them, import a file
// while keeping every trigger that already exists.
//
// File: {"kind": "kelvssh-snippets", "version": 1, "exported_at": "<RFC 3339>",
//        "snippets": [{"trigger", "command", "description"}, ...]}.
// Import also takes a bare list of such objects.
#include <set>

#include "app/app.h"
#include "app/bind_util.h"
#include "common/log.h"
#include "common/paths.h"

namespace kelvor::app {

using bridge::json;

namespace {

const std::vector<bridge::FileFilter> kSnippetFilters = {{"KelvorSSH Shortcodes (*.json)", "*.json"}};
constexpr const char* kKind = "kelvssh-snippets";

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The entries of an export file, or why it is not one.
Result<json> entriesOf(const std::string& text) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return Error{"the file is not JSON"};
  if (doc.is_array()) return doc;
  if (doc.is_object() && doc.contains("snippets") && doc["snippets"].is_array()) {
    if (doc.contains("kind") && doc["kind"] != kKind) return Error{"the file holds no shortcodes"};
    return doc["snippets"];
  }
  return Error{"the file holds no shortcodes"};
}

std::string textField(const json& e, const char* key) {
  auto it = e.find(key);
  return it != e.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

Result<int64_t> App::exportSnippets() {
  auto list = snippets_->list();
  if (!list) return std::move(list).takeError();
  json doc = {{"kind", kKind}, {"version", 1}, {"exported_at", formatRfc3339(nowLocal())}, {"snippets", json::array()}};
  for (const auto& s : list.value())
    doc["snippets"].push_back({{"trigger", s.trigger}, {"command", s.command}, {"description", s.description}});
  auto path = dialogs_.saveFile("Export Shortcodes", "kelvssh-snippets.json", kSnippetFilters);
  if (!path) return std::move(path).takeError();
  if (path.value().empty()) return int64_t{0};
  // Commands may carry things worth keeping private: owner-only, as the host export.
  if (auto st = writeFileWithMode(path.value(), doc.dump(2) + "\n", 0600); !st) return wrapError("write file", st.error());
  return static_cast<int64_t>(list.value().size());
}

Result<json> App::importSnippets() {
  json result = {{"imported", 0}, {"skipped", 0}, {"invalid", 0}};
  auto path = dialogs_.openFile("Import Shortcodes", kSnippetFilters);
  if (!path) return std::move(path).takeError();
  if (path.value().empty()) return result;
  auto text = readWholeFile(path.value());
  if (!text) return wrapError("read file", text.error());
  auto entries = entriesOf(text.value());
  if (!entries) return wrapError("import shortcodes", entries.error());
  auto existing = snippets_->list();
  if (!existing) return std::move(existing).takeError();
  std::set<std::string> triggers;
  for (const auto& s : existing.value()) triggers.insert(s.trigger);

  int64_t imported = 0, skipped = 0, invalid = 0;
  for (const auto& e : entries.value()) {
    if (!e.is_object()) {
      invalid++;
      continue;
    }
    // As the shortcodes tab saves them: trimmed, one leading "#" dropped.
    snippets::Snippet s;
    s.trigger = trimmed(textField(e, "trigger"));
    if (!s.trigger.empty() && s.trigger[0] == '#') s.trigger.erase(0, 1);
    s.command = trimmed(textField(e, "command"));
    s.description = trimmed(textField(e, "description"));
    if (s.trigger.empty() || s.command.empty()) {
      invalid++;
      continue;
    }
    if (triggers.count(s.trigger)) {
      skipped++;
      continue;
    }
    auto id = snippets_->save(s);
    if (!id) {
      logLine("app", "ImportSnippets: failed to save " + json(s.trigger).dump() + ": " + id.error());
      invalid++;
      continue;
    }
    triggers.insert(s.trigger);
    imported++;
  }
  if (imported > 0) events_.emit("snippets:changed");
  result = {{"imported", imported}, {"skipped", skipped}, {"invalid", invalid}};
  return result;
}

void App::bindSnippetsExchange(bridge::Bridge& b) {
  bridge::Binder on(b);
  on.bind("ExportSnippets", this, &App::exportSnippets);
  on.bind("ImportSnippets", this, &App::importSnippets);
}

}  // namespace kelvor::app

/*
 * Reads and writes text settings in the store, laying them over a fixed table of defaults. The
 * defaults are never written to the store, so changing one here reaches every key that has no
 * stored value.
 */
#include "settings/service.h"

namespace kelvor::settings {

const std::map<std::string, std::string>& defaults() {
  static const std::map<std::string, std::string> table = {
      {"theme", "dark"},
      {"font_size", "14"},
      {"font_family", "JetBrains Mono, monospace"},
      {"terminal_theme", "dark"},
      {"editor_theme", "dark"},
      {"file_size_limit", "1048576"},
      {"secure_mode", "false"},
      {"secure_timeout", "0"},
      {"secure_lost_focus", "false"},
      {"secure_password", ""},
      {"kelvor_db_integration", "false"},
  };
  return table;
}

std::string Service::get(const std::string& key) {
  // The fallback is worked out first and handed to the store; a key outside the table falls back
  // to empty text.
  auto it = defaults().find(key);
  return store_.getSetting(key, it == defaults().end() ? std::string() : it->second);
}

Status Service::set(const std::string& key, const std::string& value) { return store_.setSetting(key, value); }

std::map<std::string, std::string> Service::getAll() {
  std::map<std::string, std::string> all = defaults();
  if (auto stored = store_.getAllSettings()) {
    // Replaces defaults and also adds stored keys that the table lacks.
    for (auto& [k, v] : *stored) all[k] = v;
  }
  return all;
}

}  // namespace kelvor::settings

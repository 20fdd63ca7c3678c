// Random and mutated configuration text through the reader: it must end and
// never crash, whatever it reads.
#include <gtest/gtest.h>

#include <random>

#include "host/ssh_config.h"

namespace kelvor::host {
namespace {

// Makes 400 damaged copies of a small valid configuration, with 1 to 12 single-character inserts,
// deletions or replacements each, and runs them through the parser and the import planner. The
// generator has a fixed seed, so a failure comes back on the next run.
TEST(SSHConfigSmokeTest, SurvivesRandomAndMutatedInput) {
  const std::string seed =
      "Host a b *.x !c\n  HostName %h.lan\n  Port 22\n  User \"u s\"\n  IdentityFile ~/k\n"
      "  ProxyJump j@h:1,[::1]:2\nMatch all\n  Include inc\nHost j\n";
  const std::string alphabet = "Hh ost=\"#*?!%~,:@[]\n\t0123456789abcdefIncludeMatchPortUser";
  std::mt19937 rng(20261219);
  for (int round = 0; round < 400; ++round) {
    std::string text = seed;
    int edits = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < edits; ++i) {
      size_t at = text.empty() ? 0 : rng() % text.size();
      char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0: text.insert(text.begin() + static_cast<long>(at), c); break;
        case 1: if (!text.empty()) text.erase(at, 1); break;
        default: if (!text.empty()) text[at] = c;
      }
    }
    // Each Include yields the damaged text itself, so nested reading and its limits are exercised
    // too.
    auto include = [&](const std::string&) { return std::vector<IncludedFile>{{"/inc", text}}; };
    auto cfg = parseSSHConfig(text, "/cfg", "/home/u", include);
    auto plan = planSSHConfigImport(cfg, {}, "u");
    // An entry becomes at most one planned host; skipped entries make the plan shorter.
    EXPECT_LE(plan.hosts.size(), cfg.entries.size());
  }
}

}  // namespace
}  // namespace kelvor::host

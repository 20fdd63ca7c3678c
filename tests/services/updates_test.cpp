/*
 * Checks that UpdateService posts the version and machine id, and that a usable answer ends up in
 * three settings. checkForUpdate returns the result, and versionInfo reads it back from those
 * settings. Tests fill them with presetEarlierCheck, run a check against a server with a fixed
 * answer, and see whether the old values were kept or replaced.
 */
#include "services/updates.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/timefmt.h"
#include "services/machine_id.h"
#include "settings_fixture.h"
#include "test_http_server.h"

namespace kelvor::services {
namespace {

using kelvor::testing::CannedReply;
using kelvor::testing::RecordedRequest;
using kelvor::testing::TestHttpServer;

class UpdateServiceTest : public kelvor::testing::SettingsTest {
 protected:
  // Settings as an earlier check left them.
  void presetEarlierCheck() {
    ASSERT_TRUE(settings().set("update_available", "true").ok());
    ASSERT_TRUE(settings().set("update_latest_version", "1.2.0").ok());
    ASSERT_TRUE(settings().set("update_last_check", "2024-01-02T03:04:05+01:00").ok());
  }
  void expectEarlierCheckKept() {
    EXPECT_EQ(settings().get("update_available"), "true");
    EXPECT_EQ(settings().get("update_latest_version"), "1.2.0");
    EXPECT_EQ(settings().get("update_last_check"), "2024-01-02T03:04:05+01:00");
  }
  // Static, so the server lambdas can call it without capturing this.
  static CannedReply ok(std::string body) { return {200, std::move(body)}; }
};

void expectInfo(const VersionInfo& got, bool available, const std::string& latest) {
  EXPECT_EQ(got.updateAvailable, available);
  EXPECT_EQ(got.latestVersion, latest);
}

TEST_F(UpdateServiceTest, VersionInfoReadsSettings) {
  UpdateService svc(settings(), "v1.0.4", "http://127.0.0.1:1");
  expectInfo(svc.versionInfo(), false, "");
  presetEarlierCheck();
  expectInfo(svc.versionInfo(), true, "1.2.0");
  // The flag is compared by case, so TRUE does not count; the stored version is returned all the
  // same.
  ASSERT_TRUE(settings().set("update_available", "TRUE").ok());
  expectInfo(svc.versionInfo(), false, "1.2.0");
}

TEST_F(UpdateServiceTest, VersionInfoJson) {
  EXPECT_EQ(toJson(VersionInfo{true, "1.5.0"}).dump(), R"({"updateAvailable":true,"latestVersion":"1.5.0"})");
  EXPECT_EQ(toJson(VersionInfo{}).dump(), R"({"updateAvailable":false,"latestVersion":""})");
}

TEST_F(UpdateServiceTest, DevBuildAsksNothing) {
  presetEarlierCheck();
  TestHttpServer server([](const RecordedRequest&) { return ok(R"({"ok":true,"update_required":true})"); });
  UpdateService svc(settings(), "dev", server.baseUrl());
  // A dev build returns an empty result, not the stored one, and leaves the settings alone. The
  // server's answer would offer an update if it were asked.
  expectInfo(svc.checkForUpdate(), false, "");
  EXPECT_TRUE(server.requests().empty());
  expectEarlierCheckKept();
}

TEST_F(UpdateServiceTest, SendsVersionAndMachineId) {
  struct Case {
    const char* version;
    const char* sent;
  };
  // Just one leading v is cut: v1.0.4 becomes 1.0.4, and vv2 becomes v2.
  for (const Case& c : {Case{"v1.0.4", "1.0.4"}, Case{"1.0.4", "1.0.4"}, Case{"vv2", "v2"}}) {
    TestHttpServer server([](const RecordedRequest&) { return ok(R"({"ok":true})"); });
    UpdateService svc(settings(), c.version, server.baseUrl());
    (void)svc.checkForUpdate();
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u) << c.version;
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].target, "/api/appstore/kelvor-ssh/beta/check");
    EXPECT_EQ(reqs[0].headers["content-type"], "application/json");
    EXPECT_EQ(reqs[0].body,
              std::string(R"({"current_version":")") + c.sent + R"(","machine_id":")" + machineId() + R"("})");
  }
}

TEST_F(UpdateServiceTest, UnreachableServiceChangesNothing) {
  presetEarlierCheck();
  UpdateService svc(settings(), "v1.0.4", "http://127.0.0.1:" + std::to_string(kelvor::testing::closedPort()));
  // A failed check returns the stored result. update_last_check stays too, so it does not record
  // failed attempts.
  expectInfo(svc.checkForUpdate(), true, "1.2.0");
  expectEarlierCheckKept();
}

// An answer counts only with status 200, a JSON object at the top and ok as the boolean true. 201
// is refused although it is a success code, and so is the text "true". Version 9.9.9 would show in
// the result if a row got through.
TEST_F(UpdateServiceTest, UnusableAnswersChangeNothing) {
  const CannedReply cases[] = {
      {200, R"({"ok":false,"update_required":true,"latest_version":"9.9.9"})"},
      {200, R"({"update_required":true,"latest_version":"9.9.9"})"},
      {200, R"({"ok":"true","update_required":true,"latest_version":"9.9.9"})"},
      {500, R"({"ok":true,"update_required":true,"latest_version":"9.9.9"})"},
      {201, R"({"ok":true,"update_required":true,"latest_version":"9.9.9"})"},
      {200, "not json"},
      {200, ""},
      {200, R"([{"ok":true}])"},
  };
  for (const auto& c : cases) {
    presetEarlierCheck();
    TestHttpServer server([&](const RecordedRequest&) { return c; });
    UpdateService svc(settings(), "v1.0.4", server.baseUrl());
    expectInfo(svc.checkForUpdate(), true, "1.2.0");
    EXPECT_EQ(server.requests().size(), 1u);
    expectEarlierCheckKept();
  }
}

struct AnswerCase {
  const char* body;
  bool available;
  // The version checkForUpdate returns; it is stored only when available is true.
  const char* offered;
};

// Either flag makes an update available. stable_version is offered if stable_available is true and
// the text is not empty, otherwise latest_version. So the first row gives 1.4.0, the second 1.5.0,
// and the third 2.0.0 although 1.9.0 is present.
TEST_F(UpdateServiceTest, StoresTheAnswer) {
  const AnswerCase cases[] = {
      // A stable release replaces the beta offer.
      {R"({"ok":true,"update_required":false,"stable_available":true,"latest_version":"1.5.0-beta.1",)"
       R"("stable_version":"1.4.0","extra":{"x":1}})",
       true, "1.4.0"},
      {R"({"ok":true,"stable_available":true,"latest_version":"1.5.0","stable_version":""})", true, "1.5.0"},
      {R"({"ok":true,"update_required":true,"latest_version":"2.0.0","stable_version":"1.9.0"})", true, "2.0.0"},
      // Nothing new: the offered version comes back but is not stored.
      {R"({"ok":true,"update_required":false,"stable_available":false,"latest_version":"1.0.4"})", false, "1.0.4"},
      // Wrong types read as missing.
      {R"({"ok":true,"update_required":"yes","stable_available":1,"latest_version":5})", false, ""},
  };
  const std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))");
  for (const auto& c : cases) {
    // The old 1.2.0 must be gone afterwards, even when there is nothing new.
    presetEarlierCheck();
    TestHttpServer server([&](const RecordedRequest&) { return ok(c.body); });
    UpdateService svc(settings(), "v1.0.4", server.baseUrl());
    // before and after enclose the stored time. Comparing them as text works because the fields
    // have fixed widths and run from year to second, given the same offset in all three.
    std::string before = formatRfc3339Seconds(nowLocal());
    expectInfo(svc.checkForUpdate(), c.available, c.offered);
    std::string after = formatRfc3339Seconds(nowLocal());
    EXPECT_EQ(settings().get("update_available"), c.available ? "true" : "false") << c.body;
    EXPECT_EQ(settings().get("update_latest_version"), c.available ? c.offered : "") << c.body;
    std::string last = settings().get("update_last_check");
    EXPECT_NE(last, "2024-01-02T03:04:05+01:00");
    EXPECT_TRUE(std::regex_match(last, rfc3339)) << last;
    EXPECT_LE(before, last);
    EXPECT_LE(last, after);
    // versionInfo reads the settings, so for the fourth row it gives an empty version where
    // checkForUpdate gave 1.0.4.
    expectInfo(svc.versionInfo(), c.available, c.available ? c.offered : "");
  }
}

}  // namespace
}  // namespace kelvor::services

/*
 * Checks the way of an issue report from JSON to an HTTP POST. issueReportFromJson fills an
 * IssueReportRequest, and reportIssue sends it with the app's version and source to one of two
 * base addresses, chosen by the version. Tests that expect delivery run a TestHttpServer at the
 * address that should be used and put closedBase() at the other, so a report sent the wrong way
 * fails.
 */
#include "services/issue_report.h"

#include <gtest/gtest.h>

#include "services/http_client.h"
#include "test_http_server.h"

namespace kelvor::services {
namespace {

using kelvor::testing::CannedReply;
using kelvor::testing::RecordedRequest;
using kelvor::testing::TestHttpServer;

std::string closedBase() { return "http://127.0.0.1:" + std::to_string(kelvor::testing::closedPort()); }

// Taken from the code under test, so the expected texts fit the machine they run on.
// AppEnvironmentTest pins the value itself for x86-64 and ARM64.
std::string buildArch() { return appEnvironment("v1")["arch"].get<std::string>(); }

IssueReportRequest minimal() {
  IssueReportRequest r;
  r.title = "Crash on connect";
  r.category = "bug";
  r.description = "It crashed.";
  return r;
}

// Comparing the dumped text checks the order too: source comes first here, while the report body
// is alphabetical. An empty version is replaced by dev.
TEST(AppEnvironmentTest, KeysInOrder) {
  std::string arch = buildArch();
  EXPECT_EQ(appEnvironment("v1.0.4").dump(),
            R"({"source":"kelvor-ssh","app_version":"v1.0.4","os":"linux","arch":")" + arch + R"("})");
  EXPECT_EQ(appEnvironment("")["app_version"], "dev");
#if defined(__x86_64__)
  EXPECT_EQ(arch, "amd64");
#elif defined(__aarch64__)
  EXPECT_EQ(arch, "arm64");
#endif
}

// The JSON names use underscores, such as reporter_email for reporterEmail. The key other shows
// that unknown keys are ignored.
TEST(IssueReportFromJsonTest, ReadsEveryKey) {
  auto r = issueReportFromJson(nlohmann::json::parse(R"({"title":"t","category":"c","description":"d","steps":"s",
      "expected":"e","actual":"a","reporter_email":"m@x","include_os":true,"include_arch":true,"other":5})"));
  ASSERT_TRUE(r.ok()) << r.error();
  const auto& v = r.value();
  EXPECT_EQ(v.title, "t");
  EXPECT_EQ(v.category, "c");
  EXPECT_EQ(v.description, "d");
  EXPECT_EQ(v.steps, "s");
  EXPECT_EQ(v.expected, "e");
  EXPECT_EQ(v.actual, "a");
  EXPECT_EQ(v.reporterEmail, "m@x");
  EXPECT_TRUE(v.includeOs);
  EXPECT_TRUE(v.includeArch);
}

TEST(IssueReportFromJsonTest, MissingAndNullKeysAreEmpty) {
  for (const char* text : {"{}", R"({"title":null,"include_os":null})"}) {
    auto r = issueReportFromJson(nlohmann::json::parse(text));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().title, "");
    EXPECT_FALSE(r.value().includeOs);
  }
}

// The message names the key as it stands in the JSON, not the struct field. Nothing is converted:
// the number 1 does not count as true.
TEST(IssueReportFromJsonTest, WrongTypesAreNamed) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"title":5})", "field title: expected string"},
      {R"({"reporter_email":["a"]})", "field reporter_email: expected string"},
      {R"({"include_os":"yes"})", "field include_os: expected boolean"},
      {R"({"include_arch":1})", "field include_arch: expected boolean"},
  };
  for (const auto& c : cases) {
    auto r = issueReportFromJson(nlohmann::json::parse(c.json));
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_FALSE(issueReportFromJson(nlohmann::json::parse("[]")).ok());
}

// The three texts of minimal() plus app_version and source make five keys. Empty optional texts
// are left out, and so are os and arch unless asked for.
TEST(ReportIssueTest, MinimalReportSendsFiveKeys) {
  TestHttpServer server([](const RecordedRequest&) { return CannedReply{201, R"({"id":7})"}; });
  Status s = reportIssue(minimal(), "v1.0.4", server.baseUrl(), closedBase());
  ASSERT_TRUE(s.ok()) << s.error();
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/api/appstore/issues");
  // The server stores header names in lower case. A missing header would read as an empty string
  // here and fail the comparison.
  EXPECT_EQ(reqs[0].headers["content-type"], "application/json");
  EXPECT_EQ(reqs[0].headers["accept"], "application/json");
  EXPECT_EQ(reqs[0].body,
            R"({"app_version":"v1.0.4","category":"bug","description":"It crashed.","source":"kelvor-ssh",)"
            R"("title":"Crash on connect"})");
}

TEST(ReportIssueTest, FullReportKeysInAlphabeticalOrder) {
  TestHttpServer server([](const RecordedRequest&) { return CannedReply{200, "{}"}; });
  IssueReportRequest r = minimal();
  r.steps = "1. connect";
  r.expected = "a shell";
  r.actual = "a crash";
  r.reporterEmail = "me@example.com";
  r.includeOs = true;
  r.includeArch = true;
  // The empty version goes out as dev but still uses the first address; DevBuildUsesTestService
  // shows that the text dev itself picks the second.
  ASSERT_TRUE(reportIssue(r, "", server.baseUrl(), closedBase()).ok());
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].body, R"({"actual_behaviour":"a crash","app_version":"dev","arch":")" + buildArch() +
                              R"(","category":"bug","description":"It crashed.","expected_behaviour":"a shell",)"
                              R"("os":"linux","reporter_email":"me@example.com","source":"kelvor-ssh",)"
                              R"("steps_to_reproduce":"1. connect","title":"Crash on connect"})");
}

TEST(ReportIssueTest, DevBuildUsesTestService) {
  TestHttpServer server([](const RecordedRequest&) { return CannedReply{204, ""}; });
  // The addresses are swapped compared with the other tests: the first is closed, so success
  // proves that the second was used.
  Status s = reportIssue(minimal(), "dev", closedBase(), server.baseUrl());
  ASSERT_TRUE(s.ok()) << s.error();
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_NE(reqs[0].body.find(R"("app_version":"dev")"), std::string::npos) << reqs[0].body;
}

// The reply body follows the status unchanged: a line break stays, and an empty body leaves the
// message ending in a colon and a space.
TEST(ReportIssueTest, ErrorStatusCarriesBody) {
  struct Case {
    int status;
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {422, R"({"error":"title too short"})", R"(issue report: server returned 422: {"error":"title too short"})"},
      {500, "", "issue report: server returned 500: "},
      {400, "bad\nrequest", "issue report: server returned 400: bad\nrequest"},
  };
  for (const auto& c : cases) {
    // The handler refers to c from the server's thread. c outlives it, because the server is
    // destroyed and its thread joined before the loop moves on.
    TestHttpServer server([&](const RecordedRequest&) { return CannedReply{c.status, c.body}; });
    Status s = reportIssue(minimal(), "v1.0.4", server.baseUrl(), closedBase());
    ASSERT_FALSE(s.ok()) << c.status;
    EXPECT_EQ(s.error(), c.error);
  }
}

// 399 is the upper edge of success; ErrorStatusCarriesBody has 400 on the other side.
TEST(ReportIssueTest, SuccessIsAnyStatusBelow400) {
  for (int status : {200, 201, 204, 399}) {
    TestHttpServer server([&](const RecordedRequest&) { return CannedReply{status, ""}; });
    Status s = reportIssue(minimal(), "v1.0.4", server.baseUrl(), closedBase());
    EXPECT_TRUE(s.ok()) << status << " " << s.error();
  }
}

// A redirect is followed only from https to https: a plain address is never
// sent on, so the report does not reach the new address and the send fails.
TEST(ReportIssueTest, RedirectFromPlainAddressIsNotFollowed) {
  for (int status : {301, 302, 307, 308}) {
    TestHttpServer target([](const RecordedRequest&) { return CannedReply{204, ""}; });
    // Declared after target so that it is destroyed first, because its handler calls
    // target.baseUrl() from its own thread.
    TestHttpServer moved([&](const RecordedRequest&) {
      return CannedReply{status, "", target.baseUrl() + "/new/issues"};
    });
    Status s = reportIssue(minimal(), "v1.0.4", moved.baseUrl(), closedBase());
    ASSERT_FALSE(s.ok()) << status;
    EXPECT_EQ(s.error(), "issue report: request failed: redirect to " + target.baseUrl() +
                             "/new/issues not followed (only https to https)")
        << status;
    // The error alone would not prove that nothing was sent on, so both servers are asked. The
    // single request at moved also rules out a second try.
    EXPECT_TRUE(target.requests().empty()) << status;
    EXPECT_EQ(moved.requests().size(), 1u) << status;
  }
}

// The scheme is compared without regard to case, and both slashes are required.
TEST(HttpsSchemeTest, OnlyHttpsAddressesCount) {
  EXPECT_TRUE(startsWithHttps("https://kelvor.app/api"));
  EXPECT_TRUE(startsWithHttps("HTTPS://kelvor.app"));
  EXPECT_FALSE(startsWithHttps("http://kelvor.app"));
  EXPECT_FALSE(startsWithHttps("https:/kelvor.app"));
  EXPECT_FALSE(startsWithHttps(""));
}

TEST(ReportIssueTest, UnreachableServiceIsRequestFailed) {
  Status s = reportIssue(minimal(), "v1.0.4", closedBase(), closedBase());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().rfind("issue report: request failed: ", 0), 0u) << s.error();
  // The reason after the prefix can differ between systems, so it only has to be there.
  EXPECT_GT(s.error().size(), std::string("issue report: request failed: ").size());
}

// An address that makes no valid request gets its own prefix, apart from the one for an
// unreachable service. Both parameters hold the same address, so the choice between them does not
// matter.
TEST(ReportIssueTest, UnusableAddressIsBuildRequest) {
  for (const char* base : {"", "http://exa mple.com", "no scheme here"}) {
    Status s = reportIssue(minimal(), "v1.0.4", base, base);
    ASSERT_FALSE(s.ok()) << base;
    EXPECT_EQ(s.error().rfind("issue report: build request: ", 0), 0u) << s.error();
  }
}

}  // namespace
}  // namespace kelvor::services

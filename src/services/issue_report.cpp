/*
 * Builds a bug report from a JSON form and posts it as JSON, and supplies the facts about the
 * running build as JSON. issueReportFromJson fills an IssueReportRequest; reportIssue then picks
 * the address, assembles the body, sends it through httpPost and turns the outcome into a Status.
 * Nothing is kept between calls.
 */
#include "services/issue_report.h"

#include <chrono>

#include "common/json_fields.h"
#include "services/http_client.h"

namespace kelvor::services {
namespace {

constexpr const char* kSource = "kelvor-ssh";
constexpr const char* kIssuesPath = "/api/appstore/issues";
// Sent when the user presses Send; long enough for a slow link, short enough to give up.
constexpr std::chrono::seconds kReportTimeout{15};

#if defined(__x86_64__)
// Describes the binary, not the machine: a 32-bit x86 build reports "386" even on a 64-bit system.
constexpr const char* kArch = "amd64";
#elif defined(__aarch64__)
constexpr const char* kArch = "arm64";
#elif defined(__i386__)
constexpr const char* kArch = "386";
#elif defined(__arm__)
constexpr const char* kArch = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
constexpr const char* kArch = "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
constexpr const char* kArch = "ppc64le";
#elif defined(__s390x__)
constexpr const char* kArch = "s390x";
#else
constexpr const char* kArch = "unknown";
#endif

std::string versionText(const std::string& version) { return version.empty() ? "dev" : version; }


}  // namespace

nlohmann::ordered_json appEnvironment(const std::string& version) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["source"] = kSource;
  j["app_version"] = versionText(version);
  j["os"] = "linux";
  j["arch"] = kArch;
  return j;
}

Result<IssueReportRequest> issueReportFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return Error{"issue report: expected an object"};
  IssueReportRequest r;
  JsonFields in(j);
  in.text("title", r.title);
  in.text("category", r.category);
  in.text("description", r.description);
  in.text("steps", r.steps);
  in.text("expected", r.expected);
  in.text("actual", r.actual);
  in.text("reporter_email", r.reporterEmail);
  in.boolean("include_os", r.includeOs);
  in.boolean("include_arch", r.includeArch);
  // Checked once after all the reads; on an error the partly filled r is dropped.
  if (!in.error().empty()) return Error{in.error()};
  return r;
}

Status reportIssue(const IssueReportRequest& req, const std::string& version, const std::string& prodBase,
                   const std::string& testBase) {
  const std::string& base = version == "dev" ? testBase : prodBase;
  // Alphabetical key order, optional texts left out when empty.
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  // ordered_json keeps insertion order, so a new key has to be added at its alphabetical place.
  // With only title, category and description filled and both flags off, the keys are app_version,
  // category, description, source, title.
  if (!req.actual.empty()) body["actual_behaviour"] = req.actual;
  body["app_version"] = versionText(version);
  if (req.includeArch) body["arch"] = kArch;
  body["category"] = req.category;
  body["description"] = req.description;
  if (!req.expected.empty()) body["expected_behaviour"] = req.expected;
  if (req.includeOs) body["os"] = "linux";
  if (!req.reporterEmail.empty()) body["reporter_email"] = req.reporterEmail;
  body["source"] = kSource;
  if (!req.steps.empty()) body["steps_to_reproduce"] = req.steps;
  body["title"] = req.title;

  HttpPost post;
  post.url = base + kIssuesPath;
  // User text may hold invalid UTF-8, on which dump throws by default; replace writes U+FFFD
  // instead. The -1 gives compact output.
  post.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  post.headers = {"Content-Type: application/json", "Accept: application/json"};
  post.timeout = kReportTimeout;
  auto reply = httpPost(post);
  if (!reply.ok()) return wrapError("issue report", reply.error());
  // httpPost has already turned a redirect that was not followed into an error, so a final 2xx
  // lands below this limit and counts as sent.
  if (reply.value().status >= 400) {
    return Error{"issue report: server returned " + std::to_string(reply.value().status) + ": " +
                 reply.value().body};
  }
  return {};
}

}  // namespace kelvor::services

// Bug reports sent from the app to the maker's web service, and the facts
// about the running program that go with them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "common/result.h"

namespace kelvor::services {

// Keys source ("kelvor-ssh"), app_version ("dev" when version is empty),
// os ("linux"), arch (the Go-style name of the build target, e.g. "amd64").
nlohmann::ordered_json appEnvironment(const std::string& version);

struct IssueReportRequest {
  std::string title;
  std::string category;
  std::string description;
  std::string steps;
  std::string expected;
  std::string actual;
  std::string reporterEmail;
  bool includeOs = false;
  bool includeArch = false;
};

// From the page's keys (title, category, description, steps, expected, actual,
// reporter_email, include_os, include_arch); missing or null keys read as
// empty/false, a key of the wrong type is "field X: expected string" (or boolean).
Result<IssueReportRequest> issueReportFromJson(const nlohmann::json& j);

// Blocking, up to 15 seconds. Posts the report to testBase for a "dev" build,
// else to prodBase. Errors: "issue report: build request: ...",
// "issue report: request failed: ...", "issue report: server returned N: <body>".
Status reportIssue(const IssueReportRequest& req, const std::string& version, const std::string& prodBase,
                   const std::string& testBase);

}  // namespace kelvor::services

// Outbound HTTP(S) through libcurl for the services in this folder: TLS
// verification on, proxies from the environment as libcurl reads them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/result.h"

namespace kelvor::services {

struct HttpReply {
  long status = 0;
  std::string body;
};

struct HttpPost {
  std::string url;
  std::string body;
  std::vector<std::string> headers;  // full "Name: value" lines
  std::chrono::seconds timeout{10};  // for the whole exchange
};

// Whether the address is an https one (scheme compared without case).
bool startsWithHttps(const std::string& url);

// Blocking. Any status is a reply, except a redirect that is not followed
// (only https to https is), which is "request failed: redirect to ...".
// Errors are "build request: <cause>" (the address cannot be used) or
// "request failed: <libcurl's text>".
Result<HttpReply> httpPost(const HttpPost& req);

}  // namespace kelvor::services

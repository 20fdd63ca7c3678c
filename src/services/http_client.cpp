#include "services/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

#include "common/handle.h"

namespace kelvor::services {
namespace {

using UrlPtr = Handle<CURLU, curl_url_cleanup>;
using EasyPtr = Handle<CURL, curl_easy_cleanup>;
using HeaderList = Handle<curl_slist, curl_slist_free_all>;

void initOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendBody(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

bool startsWithHttps(const std::string& url) {
  static const std::string scheme = "https://";
  if (url.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); i++) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  }
  return true;
}

Result<HttpReply> httpPost(const HttpPost& req) {
  initOnce();
  UrlPtr url(curl_url());
  if (!url) return Error{"build request: out of memory"};
  if (CURLUcode uc = curl_url_set(url.get(), CURLUPART_URL, req.url.c_str(), 0); uc != CURLUE_OK) {
    return Error{std::string("build request: ") + curl_url_strerror(uc)};
  }
  EasyPtr easy(curl_easy_init());
  if (!easy) return Error{"build request: out of memory"};
  HeaderList headers;
  std::vector<std::string> lines = req.headers;
  // Send the body at once instead of waiting for a "100 Continue" first.
  lines.push_back("Expect:");
  for (const auto& h : lines) {
    curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
    if (!grown) return Error{"build request: out of memory"};
    (void)headers.release();
    headers.reset(grown);
  }

  HttpReply reply;
  char errorText[CURL_ERROR_SIZE] = {0};
  CURL* c = easy.get();
  curl_easy_setopt(c, CURLOPT_CURLU, url.get());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed only from https to https (307 and 308 repeat the
  // POST, 301 to 303 continue with a GET): a report or a machine id never
  // leaves a secure address for a plain one, and a plain address is never
  // sent on. A redirect that is not followed fails below.
  const bool secure = startsWithHttps(req.url);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, secure ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count() * 1000));
  // Called from worker threads: no SIGALRM-based name lookup timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    std::string cause = errorText[0] ? errorText : curl_easy_strerror(rc);
    return Error{"request failed: " + cause};
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  char* next = nullptr;
  if (reply.status >= 300 && reply.status < 400 && curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) == CURLE_OK &&
      next) {
    return Error{std::string("request failed: redirect to ") + next + " not followed (only https to https)"};
  }
  return reply;
}

}  // namespace kelvor::services

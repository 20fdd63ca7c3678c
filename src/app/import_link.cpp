// The host an import link describes.
#include "app/import_link.h"

#include <glib.h>

#include <charconv>
#include <map>
#include <memory>

#include "common/handle.h"

namespace kelvor::app {

namespace {

constexpr int kDefaultPort = 22;

using GCharPtr = Handle<char, g_free>;
using UriPtr = Handle<GUri, g_uri_unref>;
using StrvPtr = Handle<gchar*, g_strfreev>;

// Decodes one "key=value" pair of a form-encoded query; false when the pair
// is malformed (it is then skipped, as a browser's URL parser does).
bool decodePair(const char* raw, std::string& key, std::string& value) {
  std::string pair = raw;
  if (pair.find('=') == std::string::npos) pair += '=';
  GUriParamsIter it;
  g_uri_params_iter_init(&it, pair.c_str(), -1, "&", G_URI_PARAMS_WWW_FORM);
  char* k = nullptr;
  char* v = nullptr;
  if (!g_uri_params_iter_next(&it, &k, &v, nullptr)) return false;
  GCharPtr kk(k), vv(v);
  key = k ? k : "";
  value = v ? v : "";
  return true;
}

// The query's parameters; for a name given several times the first value counts.
std::map<std::string, std::string> queryParams(const char* query) {
  std::map<std::string, std::string> out;
  if (!query) return out;
  StrvPtr pieces(g_strsplit(query, "&", -1));
  for (gchar** p = pieces.get(); *p; ++p) {
    if (**p == '\0') continue;
    std::string key, value;
    if (!decodePair(*p, key, value)) continue;
    out.emplace(key, value);
  }
  return out;
}

// A TCP port in decimal; 22 for anything that is not a usable port number.
int64_t portOrDefault(const std::string& text) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t port = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return kDefaultPort;
  if (port < 1 || port > 65535) return kDefaultPort;
  return port;
}

std::string param(const std::map<std::string, std::string>& params, const char* name) {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

}  // namespace

std::optional<host::HostConfig> importLinkHost(const std::string& link) {
  UriPtr uri(
      g_uri_parse(link.c_str(), GUriFlags(G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_PARSE_RELAXED), nullptr));
  if (!uri) return std::nullopt;
  // GLib reports the scheme lower-cased; the host part stays as written.
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* hostPart = g_uri_get_host(uri.get());
  if (!scheme || std::string_view(scheme) != "kelvor-ssh") return std::nullopt;
  if (!hostPart || std::string_view(hostPart) != "import" || g_uri_get_port(uri.get()) != -1) return std::nullopt;

  auto params = queryParams(g_uri_get_query(uri.get()));
  host::HostConfig cfg;
  cfg.host = param(params, "host");
  cfg.port = portOrDefault(param(params, "port"));
  cfg.name = param(params, "name");
  if (cfg.name.empty()) cfg.name = cfg.host;
  cfg.username = param(params, "user");
  if (cfg.username.empty()) cfg.username = "root";
  cfg.password = param(params, "password");
  cfg.authType = host::kAuthPassword;
  return cfg;
}

}  // namespace kelvor::app

#include "bridge/assets.h"

#include <openssl/evp.h>

#include <map>
#include <string>

#include "common/ids.h"

namespace kelvor::bridge {
namespace {

std::string_view contentTypeOf(std::string_view path) {
  static const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".woff2", "font/woff2"},
      {".svg", "image/svg+xml"},             {".png", "image/png"},
  };
  for (auto& [ext, type] : types) {
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return type;
  }
  return "application/octet-stream";
}

std::string etagOf(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) return "";
  return "\"" + toHex(std::string(reinterpret_cast<const char*>(md), 16)) + "\"";
}

}  // namespace

const Asset* findAsset(std::string_view path) {
  static const std::map<std::string, Asset, std::less<>> table = [] {
    std::map<std::string, Asset, std::less<>> t;
    for (auto& [name, data] : embeddedFiles()) t[std::string(name)] = Asset{data, contentTypeOf(name), etagOf(data)};
    return t;
  }();
  if (path.empty() || path == "/") path = "/index.html";
  auto it = table.find(path);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace kelvor::bridge

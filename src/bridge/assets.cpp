/*
 * Serves the embedded page files by request path, each with a content type chosen from its
 * extension. The table is built once, at the first lookup, and stays unchanged, so the pointers
 * handed out remain valid.
 */
#include "bridge/assets.h"

#include <map>
#include <string>

namespace kelvor::bridge {
namespace {

std::string_view contentTypeOf(std::string_view path) {
  static const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".woff2", "font/woff2"},
      {".svg", "image/svg+xml"},             {".png", "image/png"},
  };
  for (auto& [ext, type] : types) {
    // The size test comes first: for a path shorter than the extension the subtraction would wrap
    // around and substr would throw.
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace

const Asset* findAsset(std::string_view path) {
  // std::less<> lets find take the string_view without building a string.
  static const std::map<std::string, Asset, std::less<>> table = [] {
    std::map<std::string, Asset, std::less<>> t;
    for (auto& [name, data] : embeddedFiles()) t[std::string(name)] = Asset{data, contentTypeOf(name)};
    return t;
  }();
  if (path.empty() || path == "/") path = "/index.html";
  auto it = table.find(path);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace kelvor::bridge

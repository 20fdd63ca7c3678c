// The page, embedded into the binary at build time.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace kelvor::bridge {

struct Asset {
  std::string_view data;
  std::string_view contentType;
};

// Every embedded file by its path ("/index.html", "/assets/app.js", ...).
const std::vector<std::pair<std::string_view, std::string_view>>& embeddedFiles();

// The asset served for a request path ("/" is the page); nullptr when unknown.
const Asset* findAsset(std::string_view path);

}  // namespace kelvor::bridge

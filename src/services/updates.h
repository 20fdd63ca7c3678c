// Whether a newer release is offered, asked of the maker's web service and
// remembered in settings.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "settings/service.h"

namespace kelvor::services {

struct VersionInfo {
  bool updateAvailable = false;
  std::string latestVersion;
};

// {"updateAvailable": .., "latestVersion": ..}
nlohmann::ordered_json toJson(const VersionInfo& v);

class UpdateService {
 public:
  // versionText is the build's version ("dev" for development builds);
  // baseUrl the service address without a trailing slash.
  UpdateService(settings::Service& settings, std::string versionText, std::string baseUrl);

  // Never fails: what the last successful check stored.
  VersionInfo versionInfo();

  // Blocking, up to 10 seconds. Asks the service and stores the answer; when
  // the service cannot be asked or gives no usable answer, returns
  // versionInfo() and changes nothing. A "dev" build never asks.
  VersionInfo checkForUpdate();

 private:
  settings::Service& settings_;
  std::string version_;
  std::string baseUrl_;
};

}  // namespace kelvor::services

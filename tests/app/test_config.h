// The service settings every App test uses: a development build whose
// service addresses lead nowhere and an integration endpoint on a free port.
#pragma once

#include "app/app.h"

namespace kelvor::testing {

inline app::ServiceConfig testServiceConfig() {
  app::ServiceConfig c = app::defaultServiceConfig();
  c.version = "dev";
  c.serviceBase = "http://127.0.0.1:9";
  c.testServiceBase = "http://127.0.0.1:9";
  c.integrationPort = 0;
  return c;
}

}  // namespace kelvor::testing

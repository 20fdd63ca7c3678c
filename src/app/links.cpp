// Links of the program's own scheme ("kelvor-ssh://import?host=...").
#include "app/app.h"
#include "app/import_link.h"

namespace kelvor::app {

void App::processOpenURL(const std::string& link) {
  auto cfg = importLinkHost(link);
  if (!cfg) return;
  if (!hosts_) return;
  auto id = hosts_->save(*cfg);
  if (!id) return;
  events_.emit("host:imported", bridge::json::array({id.value()}));
}

}  // namespace kelvor::app

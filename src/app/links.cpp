// Links of the program's own scheme ("kelvor-ssh://import?host=...").
#include "app/app.h"

namespace kelvor::app {

void App::processOpenURL(const std::string& link) {
  (void)link;  // parsing and saving come with the desktop shell
}

}  // namespace kelvor::app

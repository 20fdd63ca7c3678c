// Entry point: browser mode with --serve; the desktop window otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/serve.h"

namespace {

int usage() {
  std::cerr << "usage: kelvorssh [--serve [--port N]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool serve = false;
  long port = 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--serve") {
      serve = true;
    } else if (a == "--port" && i + 1 < argc) {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return usage();
    } else if (a.rfind("--port=", 0) == 0) {
      char* end = nullptr;
      port = std::strtol(a.c_str() + 7, &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return usage();
    } else {
      return usage();
    }
  }
  if (!serve) {
    std::cerr << "KelvorSSH: this build has no desktop window yet; run \"kelvorssh --serve\" and open the "
                 "printed address in a browser.\n";
    return 2;
  }
  int code = kelvor::app::runServe(static_cast<uint16_t>(port));
  std::fflush(stdout);
  // Threads of calls that are still running must not meet static destructors.
  std::_Exit(code);
}

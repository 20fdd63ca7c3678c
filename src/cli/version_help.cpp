// The texts of --version, --help and a usage error.
#include "cli/version_help.h"

#include <libssh/libssh.h>
#include <openssl/crypto.h>
#include <sqlite3.h>
#include <webkit2/webkit2.h>

#include <string>

#include "build_config.h"

namespace kelvor::cli {

// The header's extern declaration gives this constant external linkage, which a const at namespace
// scope would otherwise lack. It is printed both on usage errors (command_line.cpp adds its hint
// after it) and at the top of --help, so it has to end with a line break.
const char* const kUsage =
    "usage: kelvorssh [--serve [--port N]] [kelvor-ssh://import?...]\n"
    "       kelvorssh --version | --help\n";

namespace {

// libssh reports "0.10.6/openssl/zlib": the version is the part before the first '/'.
std::string libsshVersion() {
  // The argument is the lowest version the caller accepts. With 0 any libssh will do, so the call
  // returns its text and not the null pointer it gives for a library that is too old, from which a
  // std::string must not be built.
  std::string v = ssh_version(0);
  // For "0.10.6/openssl/zlib" find returns 6 and "0.10.6" remains. Without a '/' it returns npos,
  // and substr then keeps the whole text.
  return v.substr(0, v.find('/'));
}

}  // namespace

// The program's own version is a build constant; the library versions come from calls into the
// libraries, not from their header macros, so they name what is loaded in this process.
void printVersion(std::ostream& out) {
  // OPENSSL_VERSION_STRING asks for the bare number, so the label is written here as for the other
  // libraries.
  out << "KelvorSSH " << build::kVersion << '\n'
      << "libssh " << libsshVersion() << '\n'
      << "OpenSSL " << OpenSSL_version(OPENSSL_VERSION_STRING) << '\n'
      << "SQLite " << sqlite3_libversion() << '\n'
      << "WebKitGTK " << webkit_get_major_version() << '.' << webkit_get_minor_version() << '.'
      << webkit_get_micro_version() << '\n';
}

// The options, the port range and exit status 2 for a usage error repeat by hand what
// command_line.cpp does in knownOption, parsePort and usage. A change there needs the same change
// in this text.
void printHelp(std::ostream& out) {
  // kUsage already ends its line, so the first "\n" makes a blank one. The pieces after it are
  // joined into a single literal, and each needs its own "\n".
  out << kUsage
      << "\n"
         "KelvorSSH is an SSH client: saved hosts, terminals in tabs, an SFTP file\n"
         "browser and editor, port forwards, tmux sessions and command snippets.\n"
         "\n"
         "Modes:\n"
         "  kelvorssh                   Open the desktop window (needs DISPLAY or\n"
         "                              WAYLAND_DISPLAY).\n"
         "  kelvorssh --serve           Browser mode: no window. Listen on 127.0.0.1\n"
         "                              only and print one line with the address to\n"
         "                              open in a browser on this machine:\n"
         "                                KelvorSSH UI: http://127.0.0.1:PORT/#token=TOKEN\n"
         "                              SIGINT or SIGTERM stop it.\n"
         "  kelvorssh LINK              Open a kelvor-ssh:// link (see Links).\n"
         "\n"
         "Options:\n"
         "  --serve                     Run in browser mode.\n"
         "  --port N, --port=N          The port of browser mode (0 to 65535; 0, the\n"
         "                              default, picks a free one).\n"
         "  --version                   Print the version of KelvorSSH and of the\n"
         "                              libraries it runs on.\n"
         "  -h, --help                  Print this text.\n"
         "\n"
         "Links:\n"
         "  kelvor-ssh://import?host=HOST&user=USER&port=PORT&name=NAME\n"
         "                              Add a host that logs in with a password (user\n"
         "                              root, port 22 and the host as its name when\n"
         "                              left out). When KelvorSSH already runs for\n"
         "                              this user, in a window or in browser mode, the\n"
         "                              link is handed to it and this process exits.\n"
         "                              The desktop entry makes KelvorSSH the handler\n"
         "                              of these links.\n"
         "\n"
         "Data:\n"
         "  $XDG_CONFIG_HOME/KelvorSSH/ (else ~/.config/KelvorSSH/)\n"
         "                              kelvssh.db holds hosts, forwards, settings\n"
         "                              and snippets; .key the key under which stored\n"
         "                              passwords and passphrases are encrypted.\n"
         "  ~/.kelvssh/known_hosts      Server host keys you accepted (OpenSSH format).\n"
         "  Removing the program leaves both in place.\n"
         "\n"
         "Environment:\n"
         "  KELVORSSH_TOKEN             The access token of browser mode, instead of a\n"
         "                              fresh random one on every start.\n"
         "  XDG_CONFIG_HOME, HOME       Where the data folders are.\n"
         "  SSH_AUTH_SOCK               The SSH agent for agent authentication.\n"
         "  SHELL                       The shell of local terminals.\n"
         "\n"
         "Exit status: 0 on success, 2 on a usage error or when no window can be opened,\n"
         "1 on any other failure.\n";
}

}  // namespace kelvor::cli

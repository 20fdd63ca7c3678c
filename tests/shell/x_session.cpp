/*
 * Runs programs on a virtual X screen and acts on their windows as a user would, for tests of the
 * whole desktop program. Xvfb starts the screen and learns its display number, Child starts a
 * program with a given environment, and XClient opens its own connection to a display. The window
 * id that findWindow returns is what the geometry, key, click and close calls take. Results come
 * back as exit codes, as screenshots that savePng can store, or as text files read by readFile and
 * countLines.
 */
#include "shell/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kelvor::testing {

namespace {

Display* X(void* d) { return static_cast<Display*>(d); }

// The pointers lead into the strings of v, so v must stay alive and unchanged until the spawn call
// is done. The closing null pointer marks the end of the list for posix_spawn.
std::vector<char*> cStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

// The child sees only the variables in env and inherits none from the test. argv[0] must be a
// path, as posix_spawn does not search PATH. If the start fails, pid_ is -1 and the other methods
// treat the child as not running.
Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& outFile, const std::string& errFile, const std::string& cwd) {
  std::vector<std::string> args = argv;
  std::vector<std::string> envs;
  for (auto& [k, v] : env) envs.push_back(k + "=" + v);
  auto a = cStrings(args);
  auto e = cStrings(envs);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Output is appended, so several runs can share one file and earlier lines stay.
  posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // File actions run in order: relative output paths above are resolved in the test's own folder,
  // a relative program path in cwd.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  if (posix_spawn(&pid_, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  // This descriptor becomes readable when the process ends, which gives waitExit a wait with a
  // time limit; waitpid has none.
  if (pid_ > 0) pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

Child::~Child() {
  if (running()) {
    signal(SIGKILL);
    waitExit(5s);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

// Asks with a zero timeout, so a child that has just ended is also reaped here and its code kept.
bool Child::running() {
  if (pid_ <= 0 || code_) return false;
  return !waitExit(0ms).has_value();
}

std::optional<int> Child::waitExit(std::chrono::milliseconds timeout) {
  // A child can be reaped only once, so later calls get the stored code. One that never started
  // gives no value.
  if (code_ || pid_ <= 0) return code_;
  pollfd p{pidfd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  int status = 0;
  // Does not block, since poll has just reported the end of the process.
  if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
  // An exit with status 3 gives 3; death by a signal gives -1.
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return code_;
}

void Child::signal(int sig) {
  // Once the child is reaped the system may give its pid to another process, so no signal is sent
  // after that.
  if (pid_ > 0 && !code_) ::kill(pid_, sig);
}

Xvfb::Xvfb(int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  // A width of 1280 and a height of 800 give "1280x800x24", the last part being the colour depth.
  std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // With -displayfd the server picks a free display number itself and writes it to the inherited
  // pipe end, so parallel tests do not clash.
  std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size,
                                   "-nolisten",     "tcp",        "-noreset"};
  auto a = cStrings(args);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawn(&pid_, a[0], &fa, nullptr, a.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  if (rc != 0) {
    pid_ = -1;
    ::close(fds[0]);
    return;
  }
  // Xvfb writes the display number once it accepts connections.
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + 15s;
  while (text.find('\n') == std::string::npos) {
    // Each pass waits only for what is left of the 15 seconds, so a number arriving in pieces
    // cannot stretch the limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[32];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    // Zero means the server has gone: the test closed its own copy of the write end, so the pipe
    // ends with the server.
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  // The newline proves the number is complete; stoi stops there, so "99\n" gives 99.
  if (text.find('\n') != std::string::npos) display_ = std::stoi(text);
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
  }
}

XClient::XClient(const std::string& display) {
  // Windows come and go while the program starts: a request about one that
  // has just gone fails, and the caller sees the failure, not an exit.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  dpy_ = XOpenDisplay(display.c_str());
}

XClient::~XClient() {
  if (dpy_) XCloseDisplay(X(dpy_));
}

// Looks only at direct children of the root window, where a program's window sits when no window
// manager wraps it in a frame. Returns 0 if no visible window has exactly this title.
unsigned long XClient::findWindow(const std::string& title) {
  Display* d = X(dpy_);
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  unsigned long found = 0;
  for (unsigned int i = 0; i < n && !found; i++) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(d, children[i], &attr) || attr.map_state != IsViewable) continue;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4096 bytes are fetched. Xlib adds a zero byte after
    // the data, which lets it be compared as a C string.
    int rc = XGetWindowProperty(d, children[i], netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data);
    if (rc == Success && data) {
      if (title == reinterpret_cast<char*>(data)) found = children[i];
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

bool XClient::geometry(unsigned long win, int& x, int& y, int& w, int& h) {
  Display* d = X(dpy_);
  XWindowAttributes attr;
  if (!XGetWindowAttributes(d, win, &attr)) return false;
  Window child;
  // The position in attr is relative to the parent window, so the window's own corner is
  // translated to screen coordinates instead.
  XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  w = attr.width;
  h = attr.height;
  return true;
}

void XClient::pressKey(unsigned long win, const std::string& key, const std::vector<std::string>& modifiers) {
  Display* d = X(dpy_);
  // Simulated keys go to whichever window has the focus, so it is set, and the server has handled
  // it, before the first key.
  XSetInputFocus(d, win, RevertToParent, CurrentTime);
  XSync(d, False);
  std::vector<KeyCode> mods;
  for (auto& m : modifiers) mods.push_back(XKeysymToKeycode(d, XStringToKeysym(m.c_str())));
  KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key.c_str()));
  for (auto m : mods) XTestFakeKeyEvent(d, m, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  // Modifiers are let go in reverse, as a hand would: Control then Shift pressed means Shift is
  // released first.
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XSync(d, False);
}

void XClient::click(unsigned long win, int x, int y, unsigned button) {
  Display* d = X(dpy_);
  int wx = 0, wy = 0, ww = 0, wh = 0;
  if (!geometry(win, wx, wy, ww, wh)) return;
  // x and y count from the window's corner: for a window at 100,50 a click at 10,20 lands on
  // 110,70.
  XTestFakeMotionEvent(d, DefaultScreen(d), wx + x, wy + y, CurrentTime);
  XTestFakeButtonEvent(d, button, True, CurrentTime);
  XTestFakeButtonEvent(d, button, False, CurrentTime);
  XSync(d, False);
}

int XClient::popupCount() {
  Display* d = X(dpy_);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  int count = 0;
  for (unsigned int i = 0; i < n; i++) {
    XWindowAttributes attr;
    // Menus and similar popups set override_redirect to bypass the window manager; ordinary
    // windows do not and are left out.
    if (XGetWindowAttributes(d, children[i], &attr) && attr.map_state == IsViewable && attr.override_redirect) count++;
  }
  if (children) XFree(children);
  return count;
}

// Sends the request a window manager sends for its close button, so the program runs its own
// closing steps and may decline.
void XClient::closeWindow(unsigned long win) {
  Display* d = X(dpy_);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = win;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, win, False, NoEventMask, &ev);
  XSync(d, False);
}

Image XClient::screenshot() {
  Display* d = X(dpy_);
  Image img;
  XWindowAttributes attr;
  XGetWindowAttributes(d, DefaultRootWindow(d), &attr);
  XImage* xi = XGetImage(d, DefaultRootWindow(d), 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
  if (!xi) return img;
  img.width = attr.width;
  img.height = attr.height;
  img.pixels.reserve(static_cast<size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; y++) {
    // Rows may be padded, so each start is found from bytes_per_line and not from the width.
    const auto* row = reinterpret_cast<const uint32_t*>(xi->data + static_cast<size_t>(y) * xi->bytes_per_line);
    for (int x = 0; x < img.width; x++) {
      // A 24-bit TrueColor screen keeps 32-bit pixels: read them directly.
      unsigned long p = xi->bits_per_pixel == 32 ? row[x] : XGetPixel(xi, x, y);
      // A pixel 0x336699 is split into red 0x33, green 0x66 and blue 0x99.
      img.pixels.push_back(Rgb{static_cast<uint8_t>((p >> 16) & 0xff), static_cast<uint8_t>((p >> 8) & 0xff),
                               static_cast<uint8_t>(p & 0xff)});
    }
  }
  XDestroyImage(xi);
  return img;
}

bool savePng(const Image& img, const std::string& path) {
  if (img.pixels.empty()) return false;
  // The pixbuf borrows the pixels without copying, so img must outlive it. The row length of width
  // * 3 relies on Rgb being exactly three bytes.
  GdkPixbuf* pb = gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(img.pixels.data()), GDK_COLORSPACE_RGB,
                                           FALSE, 8, img.width, img.height, img.width * 3, nullptr, nullptr);
  bool ok = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok;
}

// A file that cannot be opened reads as empty text, so countLines gives 0 for it.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int countLines(const std::string& path, const std::string& suffix) {
  std::istringstream in(readFile(path));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // The length check comes first because the subtraction would wrap around for a line shorter
    // than the suffix.
    if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) n++;
  }
  return n;
}

}  // namespace kelvor::testing

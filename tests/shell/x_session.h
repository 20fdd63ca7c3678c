// Test helpers for the desktop window: a private Xvfb server, the program as
// a child process, and X11 input and screenshots.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvor::testing {

using namespace std::chrono_literals;

// Polls cond until it holds or timeout passes; true when it held.
template <class F>
bool waitUntil(F cond, std::chrono::milliseconds timeout);

// A child process with its output in files; killed when dropped.
class Child {
 public:
  // Runs argv[0] with exactly env, in cwd when given.
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::string& outFile, const std::string& errFile, const std::string& cwd = "");
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit code once the child ended within timeout; -1 when killed by a signal.
  std::optional<int> waitExit(std::chrono::milliseconds timeout);
  void signal(int sig);

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  std::optional<int> code_;
};

// An Xvfb server on a free display number (chosen by Xvfb through -displayfd).
class Xvfb {
 public:
  Xvfb(int width, int height);
  ~Xvfb();
  bool ok() const { return display_ >= 0; }
  std::string display() const { return ":" + std::to_string(display_); }

 private:
  pid_t pid_ = -1;
  int display_ = -1;
};

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A client connection to the test's X server.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  bool ok() const { return dpy_ != nullptr; }

  // The viewable top-level window with this title, or 0.
  unsigned long findWindow(const std::string& title);
  // Position and size of a window relative to the root window.
  bool geometry(unsigned long win, int& x, int& y, int& w, int& h);
  // Gives the window the keyboard focus and presses key (a keysym name such
  // as "b" or "comma") with the given modifiers held ("Control_L").
  void pressKey(unsigned long win, const std::string& key, const std::vector<std::string>& modifiers);
  // Clicks with a mouse button (3: the right one) at x, y inside the window.
  void click(unsigned long win, int x, int y, unsigned button);
  // Top-level windows on screen that no window manager would frame: menus
  // and other pop-ups.
  int popupCount();
  // Asks the window to close, as a window manager's close button does.
  void closeWindow(unsigned long win);
  // The root window's pixels.
  Image screenshot();

 private:
  void* dpy_ = nullptr;
};

// Writes an image as PNG; false on failure.
bool savePng(const Image& img, const std::string& path);

// The whole file, empty when missing.
std::string readFile(const std::string& path);
// How often line occurs as the end of a line of the file.
int countLines(const std::string& path, const std::string& suffix);

template <class F>
bool waitUntil(F cond, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    struct timespec ts {0, 20 * 1000 * 1000};
    nanosleep(&ts, nullptr);  // a poll interval, not a synchronisation
  }
}

}  // namespace kelvor::testing

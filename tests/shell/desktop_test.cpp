// The real desktop window under a private Xvfb: start, page, screenshot,
// accelerators, quit, links, the page bridge and a crashed web process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "crypto/encrypter.h"
#include "shell/x_session.h"
#include "host/manager.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace kelvor::testing {
namespace {

constexpr int kScreenW = 1600, kScreenH = 1000;
constexpr auto kStartTimeout = 60s;  // two cores shared with other builds

class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new Xvfb(kScreenW, kScreenH); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
    for (auto d : {"home", "config", "data", "cache", "runtime"}) std::filesystem::create_directories(tmp.sub(d));
    std::filesystem::permissions(tmp.sub("runtime"), std::filesystem::perms::owner_all);
    x = std::make_unique<XClient>(xvfb_->display());
    ASSERT_TRUE(x->ok());
  }

  std::map<std::string, std::string> env(bool display = true) {
    std::map<std::string, std::string> e = {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", tmp.sub("home")},
        {"USER", "tester"},
        {"XDG_CONFIG_HOME", tmp.sub("config")},
        {"XDG_DATA_HOME", tmp.sub("data")},
        {"XDG_CACHE_HOME", tmp.sub("cache")},
        {"XDG_RUNTIME_DIR", tmp.sub("runtime")},
        {"GSETTINGS_BACKEND", "memory"},
        {"NO_AT_BRIDGE", "1"},
        {"KELVORSSH_TEST_EVENTS", events()},
    };
    if (display) e["DISPLAY"] = xvfb_->display();
    return e;
  }
  std::string events() const { return tmp.sub("events.txt"); }
  std::string errLog(int n = 0) const { return tmp.sub("stderr" + std::to_string(n) + ".txt"); }

  std::unique_ptr<Child> start(std::vector<std::string> extra = {}, std::map<std::string, std::string> moreEnv = {},
                               int n = 0) {
    std::vector<std::string> argv = {KELVORSSH_BIN};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto e = env();
    for (auto& [k, v] : moreEnv) e[k] = v;
    return std::make_unique<Child>(argv, e, tmp.sub("stdout.txt"), errLog(n), tmp.sub("home"));
  }

  int pageLoads(int n = 0) { return countLines(errLog(n), "[shell] page loaded"); }
  // The page told the window it is ready (its body has data-ready="1").
  bool pageReady(int n = 0) { return readFile(errLog(n)).find("[shell] page ready") != std::string::npos; }
  int eventCount(const std::string& name) { return countLines(events(), name); }

  // Starts the program and waits for its window and page.
  std::unique_ptr<Child> startWindow(std::vector<std::string> extra = {},
                                     std::map<std::string, std::string> moreEnv = {}) {
    auto c = start(std::move(extra), std::move(moreEnv));
    bool loaded = waitUntil([&] { return pageLoads() >= 1 || !c->running(); }, kStartTimeout);
    EXPECT_TRUE(loaded && c->running()) << readFile(errLog());
    EXPECT_TRUE(waitUntil([&] { return (win = x->findWindow("KelvorSSH")) != 0; }, 10s));
    return c;
  }

  // The hosts stored in the data folder; the program must have ended.
  std::vector<host::Host> storedHosts() {
    auto st = store::Store::openIn(tmp.sub("config") + "/KelvorSSH");
    EXPECT_TRUE(st.ok()) << st.error();
    if (!st) return {};
    auto enc = crypto::Encrypter::open(st.value()->dir());
    EXPECT_TRUE(enc.ok());
    host::Manager m(*st.value(), *enc.value());
    auto list = m.list().value();
    (void)st.value()->close();
    return list;
  }
  std::string storedSetting(const std::string& key) {
    auto st = store::Store::openIn(tmp.sub("config") + "/KelvorSSH");
    EXPECT_TRUE(st.ok());
    if (!st) return {};
    auto v = st.value()->getSetting(key, "");
    (void)st.value()->close();
    return v;
  }

  static Xvfb* xvfb_;
  TempDir tmp;
  std::unique_ptr<XClient> x;
  unsigned long win = 0;
};

Xvfb* DesktopTest::xvfb_ = nullptr;

// Distinct colours and the share of white pixels in a rectangle (sampled).
struct Colours {
  size_t distinct = 0;
  double white = 0;
};
Colours colours(const Image& img, int x0, int y0, int w, int h) {
  std::set<uint32_t> seen;
  long white = 0, all = 0;
  for (int y = y0; y < y0 + h; y += 3)
    for (int x = x0; x < x0 + w; x += 3, all++) {
      Rgb c = img.at(x, y);
      seen.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
      white += c.r > 240 && c.g > 240 && c.b > 240;
    }
  return {seen.size(), all ? double(white) / double(all) : 0};
}

TEST_F(DesktopTest, WindowOpensDarkThenShowsThePage) {
  auto app = start();
  // Watch the window from its first frame: it is never white while the page loads.
  double maxWhite = 0;
  int frames = 0;
  waitUntil(
      [&] {
        if (!win) win = x->findWindow("KelvorSSH");
        int wx, wy, ww, wh;
        if (win && x->geometry(win, wx, wy, ww, wh)) {
          Image shot = x->screenshot();
          maxWhite = std::max(maxWhite, colours(shot, wx, wy, ww, wh).white);
          frames++;
        }
        return pageLoads() >= 1 || !app->running();
      },
      kStartTimeout);
  ASSERT_EQ(pageLoads(), 1) << readFile(errLog());
  ASSERT_NE(win, 0ul);
  EXPECT_GT(frames, 0);
  EXPECT_LT(maxWhite, 0.01) << "a white window was seen during start-up";

  int wx, wy, ww, wh;
  ASSERT_TRUE(x->geometry(win, wx, wy, ww, wh));
  EXPECT_EQ(ww, 1400);
  EXPECT_EQ(wh, 900);

  // Below the menu bar the page paints its layout: many colours, no white.
  Image shot;
  ASSERT_TRUE(waitUntil(
      [&] {
        shot = x->screenshot();
        return colours(shot, wx, wy + 40, ww, wh - 40).distinct > 40;
      },
      20s))
      << colours(shot, wx, wy + 40, ww, wh - 40).distinct << " colours in the page area";
  std::string out = std::string(KELVOR_TEST_OUTPUT_DIR) + "/desktop-window.png";
  EXPECT_TRUE(savePng(shot, out)) << out;
  EXPECT_LT(colours(shot, wx, wy, ww, wh).white, 0.01);
  // Outside the window the screen is still Xvfb's own black.
  EXPECT_EQ(shot.at(kScreenW - 1, kScreenH - 1), (Rgb{0, 0, 0}));

  // The page reports itself ready, and the log tells where start-up spent its time.
  ASSERT_TRUE(waitUntil([&] { return pageReady(); }, kStartTimeout)) << readFile(errLog());
  std::string err = readFile(errLog());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(err, m, std::regex(R"(\[shell\] page ready (\d+) ms after start \((.*)\))"))) << err;
  // "name ms, name ms, ...": names hold blanks and asset file names.
  std::map<std::string, long> marks;
  std::string list = m[2].str();
  std::regex mark(R"(([^,]+) (\d+)(, |$))");
  for (std::sregex_iterator it(list.begin(), list.end(), mark), end; it != end; ++it)
    marks[(*it)[1].str()] = std::stol((*it)[2].str());
  for (auto name : {"gtk", "back end", "load", "window shown", "asked /", "asked /assets/app.js", "mounted", "ready"})
    EXPECT_TRUE(marks.count(name)) << name << " missing in: " << list;
  EXPECT_LT(marks["gtk"], marks["load"]);
  EXPECT_LT(marks["load"], marks["asked /"]);
  EXPECT_LE(marks["asked /"], marks["mounted"]);
  EXPECT_LE(marks["mounted"], marks["ready"]);
  EXPECT_LE(marks["ready"], std::stol(m[1].str()) + 1);
}

TEST_F(DesktopTest, AcceleratorsEmitTheirMenuEventsOnce) {
  auto app = startWindow();
  x->pressKey(win, "b", {"Control_L"});
  ASSERT_TRUE(waitUntil([&] { return eventCount("menu:toggle-sidebar") >= 1; }, 10s)) << readFile(events());
  x->pressKey(win, "comma", {"Control_L"});
  ASSERT_TRUE(waitUntil([&] { return eventCount("menu:settings") >= 1; }, 10s)) << readFile(events());
  x->pressKey(win, "equal", {"Control_L"});
  x->pressKey(win, "t", {"Control_L"});
  ASSERT_TRUE(waitUntil([&] { return eventCount("menu:new-tab") >= 1; }, 10s)) << readFile(events());
  // Events are handed over in order; each key emitted exactly one event.
  EXPECT_EQ(readFile(events()), "menu:toggle-sidebar\nmenu:settings\nmenu:zoom-in\nmenu:new-tab\n");
  // A plain key goes to the page, not to the menu.
  x->pressKey(win, "b", {});
  x->pressKey(win, "n", {"Control_L"});
  ASSERT_TRUE(waitUntil([&] { return eventCount("menu:new-connection") >= 1; }, 10s));
  EXPECT_EQ(eventCount("menu:toggle-sidebar"), 1);
}

// A right-click shows no WebKit menu (Back, Reload, editing entries): the
// page's own menus are the only ones.
TEST_F(DesktopTest, RightClickShowsNoMenuOfTheBrowserEngine) {
  auto app = startWindow();
  const int before = x->popupCount();
  x->click(win, 800, 878, 3);  // the status bar: a plain part of the page
  ASSERT_TRUE(waitUntil([&] { return countLines(errLog(), "context menu left to the page") == 1; }, 10s))
      << readFile(errLog());
  EXPECT_EQ(x->popupCount(), before);
  app->signal(SIGTERM);
  EXPECT_EQ(app->waitExit(5s), std::optional<int>(0));
}

TEST_F(DesktopTest, QuitFromTheMenuRunsShutdownAndExits) {
  auto app = startWindow();
  x->pressKey(win, "q", {"Control_L"});
  auto code = app->waitExit(5s);
  ASSERT_TRUE(code.has_value()) << "still running 5 s after Quit";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(countLines(errLog(), "[shell] back end stopped"), 1) << readFile(errLog());
}

TEST_F(DesktopTest, ClosingTheWindowRunsShutdownAndExits) {
  auto app = startWindow();
  x->closeWindow(win);
  auto code = app->waitExit(5s);
  ASSERT_TRUE(code.has_value()) << "still running 5 s after the window was closed";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(countLines(errLog(), "[shell] back end stopped"), 1) << readFile(errLog());
  // The socket for links went with the instance.
  EXPECT_FALSE(std::filesystem::exists(tmp.sub("config") + "/KelvorSSH/instance.sock"));
}

TEST_F(DesktopTest, LinkGoesToTheRunningInstance) {
  auto app = startWindow();
  auto second = start({"kelvor-ssh://import?host=linked.example&user=dave&password=s%20cret"}, {}, 1);
  auto code = second->waitExit(10s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << readFile(errLog(1));
  EXPECT_EQ(countLines(errLog(1), "[shell] page loaded"), 0);  // no second window
  ASSERT_TRUE(waitUntil([&] { return eventCount("host:imported") == 1; }, 10s)) << readFile(events());

  app->signal(SIGTERM);
  ASSERT_EQ(app->waitExit(5s), std::optional<int>(0));
  bool found = false;
  for (auto& h : storedHosts()) {
    if (h.host != "linked.example") continue;
    found = true;
    EXPECT_EQ(h.username, "dave");
    EXPECT_EQ(h.password, "s cret");
    EXPECT_EQ(h.authType, "password");
  }
  EXPECT_TRUE(found);
}

TEST_F(DesktopTest, LinkWithoutARunningInstanceOpensTheWindowAndImports) {
  auto app = startWindow({"kelvor-ssh://import?host=first.example"});
  ASSERT_TRUE(waitUntil([&] { return eventCount("host:imported") == 1; }, 10s)) << readFile(events());
  app->signal(SIGTERM);
  ASSERT_EQ(app->waitExit(5s), std::optional<int>(0));
  int n = 0;
  for (auto& h : storedHosts()) n += h.host == "first.example" && h.username == "root" && h.port == 22;
  EXPECT_EQ(n, 1);
}

TEST_F(DesktopTest, WithoutADisplayItPointsToBrowserMode) {
  auto e = env(false);
  Child c({KELVORSSH_BIN}, e, tmp.sub("stdout.txt"), errLog());
  auto code = c.waitExit(10s);
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  std::string err = readFile(errLog());
  EXPECT_NE(err.find("DISPLAY"), std::string::npos) << err;
  EXPECT_NE(err.find("kelvorssh --serve"), std::string::npos) << err;
  EXPECT_EQ(err.find("Gtk-"), std::string::npos) << err;
}

// Runs in the page before its own scripts: calls the back end as the page's
// bridge client does and writes what came back into settings, which the test
// reads from the database afterwards.
constexpr const char* kProbeScript = R"JS(
(function () {
  const handler = window.webkit.messageHandlers.kelvor;
  const call = (method, args) => handler.postMessage(JSON.stringify({ method, args }));
  const seen = [];
  let pageEmit = null;
  let reported = false;
  Object.defineProperty(window, '__kelvorEmit', {
    configurable: true,
    get() {
      return (batch) => {
        seen.push({ isArray: Array.isArray(batch), events: batch });
        if (pageEmit) pageEmit(batch);
        const got = batch.some((e) => e.event === 'snippets:changed');
        if (got && !reported) {
          reported = true;
          call('SetSetting', ['probe_events', JSON.stringify(seen)])
            .then(() => call('SaveSnippet', [{ trigger: 'done', command: 'true' }]));
        }
      };
    },
    set(fn) { pageEmit = fn; },
  });
  Promise.all([call('ListHosts', []), call('NoSuchMethod', []), call('GetSetting', [42]),
               call('WindowIsFullscreen', []), call('BrowserOpenURL', ['file:///etc/passwd']),
               call('WindowStartDrag', [])])
    .then(([hosts, unknown, badArgs, fullscreen, fileUrl, drag]) =>
      call('SetSetting', ['probe_calls', JSON.stringify({ hosts, unknown, badArgs, fullscreen, fileUrl, drag })]))
    .then(() => call('SaveSnippet', [{ trigger: 'probe', command: 'echo hi' }]));
})();
)JS";

TEST_F(DesktopTest, PageCallsAreAnsweredAndEventsArriveInBatches) {
  std::string script = tmp.sub("probe.js");
  std::ofstream(script) << kProbeScript;
  auto app = startWindow({}, {{"KELVORSSH_TEST_SCRIPT", script}});
  // Two snippet saves: the second is made only after the page received the first event.
  ASSERT_TRUE(waitUntil([&] { return eventCount("snippets:changed") >= 2; }, 20s))
      << readFile(events()) << readFile(errLog());
  app->signal(SIGTERM);
  ASSERT_EQ(app->waitExit(5s), std::optional<int>(0));

  auto calls = nlohmann::json::parse(storedSetting("probe_calls"), nullptr, false);
  ASSERT_TRUE(calls.is_object()) << storedSetting("probe_calls");
  ASSERT_TRUE(calls["hosts"].contains("result")) << calls.dump();
  EXPECT_FALSE(calls["hosts"].contains("id"));
  ASSERT_EQ(calls["hosts"]["result"].size(), 1u);
  EXPECT_EQ(calls["hosts"]["result"][0]["auth_type"], "local");
  EXPECT_EQ(calls["unknown"], nlohmann::json({{"error", "unknown method: NoSuchMethod"}}));
  EXPECT_TRUE(calls["badArgs"]["error"].is_string());
  // Window operations answer from the main thread.
  EXPECT_EQ(calls["fullscreen"], nlohmann::json({{"result", false}}));
  EXPECT_EQ(calls["fileUrl"], nlohmann::json({{"error", "BrowserOpenURL: only http and https addresses can be opened"}}));
  EXPECT_EQ(calls["drag"], nlohmann::json({{"result", nullptr}}));

  auto seen = nlohmann::json::parse(storedSetting("probe_events"), nullptr, false);
  ASSERT_TRUE(seen.is_array() && !seen.empty()) << storedSetting("probe_events");
  bool found = false;
  for (auto& batch : seen) {
    EXPECT_TRUE(batch["isArray"].get<bool>());
    for (auto& e : batch["events"])
      if (e["event"] == "snippets:changed") {
        found = true;
        EXPECT_EQ(e["args"], nlohmann::json::array());
      }
  }
  EXPECT_TRUE(found);
}

// Reports the host search field's placeholder once the page has switched to
// German (its catalogue is a file of its own, loaded from the program).
constexpr const char* kLanguageScript = R"JS(
(function () {
  const report = (text) => window.webkit.messageHandlers.kelvorTest.postMessage(text);
  new MutationObserver((_, observer) => {
    if (document.documentElement.lang !== 'de') return;
    observer.disconnect();
    // After the page's own updates for the switch, which run as microtasks.
    setTimeout(() => {
      const field = document.querySelector('[data-testid="host-search"]');
      report('de ' + (field ? field.placeholder : 'no search field'));
    });
  }).observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
})();
)JS";

TEST_F(DesktopTest, AStoredLanguageLoadsItsCatalogueAndApplies) {
  {
    auto st = store::Store::openIn(tmp.sub("config") + "/KelvorSSH");
    ASSERT_TRUE(st.ok()) << st.error();
    ASSERT_TRUE(st.value()->setSetting("language", "de").ok());
    (void)st.value()->close();
  }
  std::string script = tmp.sub("language.js"), report = tmp.sub("report.txt");
  std::ofstream(script) << kLanguageScript;
  auto app = start({}, {{"KELVORSSH_TEST_SCRIPT", script}, {"KELVORSSH_TEST_REPORT", report}});
  ASSERT_TRUE(waitUntil([&] { return !readFile(report).empty() || !app->running(); }, kStartTimeout)) << readFile(errLog());
  EXPECT_EQ(readFile(report), "de Hosts durchsuchen\u2026\n");
  app->signal(SIGTERM);
  EXPECT_EQ(app->waitExit(5s), std::optional<int>(0));
}

// Tells the test it is about to call, then calls the back end at once (the
// script runs before the page's own) and reports the answer.
constexpr const char* kEarlyCallScript = R"JS(
(function () {
  const report = (text) => window.webkit.messageHandlers.kelvorTest.postMessage(text);
  const call = (method, args) => window.webkit.messageHandlers.kelvor.postMessage(JSON.stringify({ method, args }));
  report('calling');
  call('ListHosts', []).then((answer) => report('answered ' + JSON.stringify(answer)));
})();
)JS";

TEST_F(DesktopTest, PageCallsMadeDuringStartUpWaitForTheBackEnd) {
  std::string script = tmp.sub("early.js"), report = tmp.sub("report.txt"), gate = tmp.sub("start-gate");
  std::ofstream(script) << kEarlyCallScript;
  // The back end's start-up is held until the gate file exists; the window and the page come up meanwhile.
  auto app = start({}, {{"KELVORSSH_TEST_SCRIPT", script}, {"KELVORSSH_TEST_REPORT", report},
                        {"KELVORSSH_TEST_START_GATE", gate}});
  ASSERT_TRUE(waitUntil([&] { return countLines(report, "calling") == 1 || !app->running(); }, kStartTimeout))
      << readFile(errLog());
  EXPECT_NE(x->findWindow("KelvorSSH"), 0ul) << "the window waits for the back end";
  std::this_thread::sleep_for(500ms);  // time for a call that did not wait to be answered
  EXPECT_EQ(readFile(report), "calling\n");
  EXPECT_EQ(countLines(errLog(), "[shell] back end stopped"), 0);

  std::ofstream(gate) << "";
  ASSERT_TRUE(waitUntil([&] { return readFile(report).find("answered ") != std::string::npos; }, 20s))
      << readFile(errLog());
  std::string text = readFile(report);
  auto answer = nlohmann::json::parse(text.substr(text.find("answered ") + 9), nullptr, false);
  // Answered after start-up: the local host start-up creates is there.
  ASSERT_TRUE(answer.is_object() && answer.contains("result")) << text;
  ASSERT_EQ(answer["result"].size(), 1u) << text;
  EXPECT_EQ(answer["result"][0]["auth_type"], "local");
  // The page's own calls waited too: it gets ready.
  ASSERT_TRUE(waitUntil([&] { return pageReady(); }, kStartTimeout)) << readFile(errLog());
  app->signal(SIGTERM);
  EXPECT_EQ(app->waitExit(5s), std::optional<int>(0));
}

TEST_F(DesktopTest, QuitWhileTheBackEndStartsEndsCleanly) {
  std::string gate = tmp.sub("start-gate");
  auto app = start({}, {{"KELVORSSH_TEST_START_GATE", gate}});
  ASSERT_TRUE(waitUntil([&] { return (win = x->findWindow("KelvorSSH")) != 0 || !app->running(); }, kStartTimeout));
  x->closeWindow(win);
  std::this_thread::sleep_for(300ms);
  std::ofstream(gate) << "";  // start-up ends after the window was closed
  auto code = app->waitExit(10s);
  ASSERT_TRUE(code.has_value()) << readFile(errLog());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(countLines(errLog(), "[shell] back end stopped"), 1) << readFile(errLog());
}

TEST_F(DesktopTest, AFailedStartUpEndsTheProgramWithItsMessage) {
  // The data folder cannot be made: a file stands where its parent folder should be.
  std::ofstream(tmp.sub("blocked")) << "";
  auto app = start({}, {{"XDG_CONFIG_HOME", tmp.sub("blocked")}});
  auto code = app->waitExit(kStartTimeout);
  ASSERT_TRUE(code.has_value()) << "still running after start-up failed";
  EXPECT_EQ(*code, 1);
  std::string err = readFile(errLog());
  EXPECT_NE(err.find("failed to open store: "), std::string::npos) << err;
  EXPECT_EQ(countLines(errLog(), "[shell] back end stopped"), 0) << err;
}

// Asks for an import (which the test cancels), saves a host and exports it
// (the test accepts the proposed file name), then reports both answers.
constexpr const char* kDialogScript = R"JS(
window.addEventListener('load', () => {
  const handler = window.webkit.messageHandlers.kelvor;
  const call = (method, args) => handler.postMessage(JSON.stringify({ method, args }));
  call('ImportHosts', [])
    .then((imp) =>
      call('SaveHost', [{ name: 'exp', host: 'exp.example', port: 22, username: 'u', auth_type: 'password' }])
        .then(() => call('ExportHosts', [[], false]))
        .then((exp) => ({ imp, exp })))
    .then((r) => call('SetSetting', ['probe_dialogs', JSON.stringify(r)]))
    .then(() => call('SaveSnippet', [{ trigger: 'dialogs', command: 'true' }]));
});
)JS";

TEST_F(DesktopTest, FileDialogsAnswerTheWaitingCall) {
  std::string script = tmp.sub("dialogs.js");
  std::ofstream(script) << kDialogScript;
  auto app = startWindow({}, {{"KELVORSSH_TEST_SCRIPT", script}});
  unsigned long dlg = 0;
  ASSERT_TRUE(waitUntil([&] { return (dlg = x->findWindow("Import SSH Hosts")) != 0; }, 20s)) << readFile(errLog());
  x->pressKey(dlg, "Escape", {});
  bool exportShown = waitUntil([&] { return (dlg = x->findWindow("Export SSH Hosts")) != 0; }, 20s);
  if (!exportShown) savePng(x->screenshot(), std::string(KELVOR_TEST_OUTPUT_DIR) + "/desktop-dialog-failed.png");
  ASSERT_TRUE(exportShown) << readFile(errLog());
  // The proposed name is filled in; Return saves into the program's working folder.
  x->pressKey(dlg, "Return", {});
  ASSERT_TRUE(waitUntil([&] { return eventCount("snippets:changed") >= 1; }, 20s)) << readFile(errLog());
  app->signal(SIGTERM);
  ASSERT_EQ(app->waitExit(5s), std::optional<int>(0));

  auto answers = nlohmann::json::parse(storedSetting("probe_dialogs"), nullptr, false);
  EXPECT_EQ(answers, nlohmann::json::parse(R"({"imp":{"result":0},"exp":{"result":null}})")) << answers.dump();
  std::string exported = tmp.sub("home") + "/kelvssh-hosts.json";
  ASSERT_TRUE(std::filesystem::exists(exported));
  EXPECT_EQ(std::filesystem::status(exported).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::string text = readFile(exported);
  EXPECT_FALSE(nlohmann::json::parse(text, nullptr, false).is_discarded()) << text;
  EXPECT_NE(text.find("exp.example"), std::string::npos) << text;
}

// The web processes below pid (WebKit names them "WebKitWebProcess").
std::vector<pid_t> webProcesses(pid_t root) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, std::string> name;
  for (auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string f = entry.path().filename();
    if (f.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = readFile(entry.path().string() + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    pid_t pid = std::stoi(f);
    name[pid] = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
    parent[pid] = std::atoi(stat.c_str() + close + 4);
  }
  std::vector<pid_t> out;
  for (auto& [pid, n] : name) {
    if (n.rfind("WebKitWebProces", 0) != 0) continue;
    for (pid_t p = parent[pid]; p > 1; p = parent[p])
      if (p == root) {
        out.push_back(pid);
        break;
      }
  }
  return out;
}

TEST_F(DesktopTest, CrashedPageOffersAReloadAndTheBackEndSurvives) {
  auto app = startWindow();
  auto procs = webProcesses(app->pid());
  ASSERT_FALSE(procs.empty());
  for (pid_t p : procs) ::kill(p, SIGKILL);
  ASSERT_TRUE(waitUntil([&] { return countLines(errLog(), "crashed; offering a reload") == 1; }, 10s))
      << readFile(errLog());
  EXPECT_TRUE(app->running());

  // The back end still takes links while the page is gone.
  auto second = start({"kelvor-ssh://import?host=during.crash"}, {}, 1);
  ASSERT_EQ(second->waitExit(10s), std::optional<int>(0));
  ASSERT_TRUE(waitUntil([&] { return eventCount("host:imported") == 1; }, 10s));

  // The message's Reload button has the focus: Return reloads the page.
  Image shot = x->screenshot();
  EXPECT_TRUE(savePng(shot, std::string(KELVOR_TEST_OUTPUT_DIR) + "/desktop-crashed.png"));
  // The first page may or may not have got ready before its process ended.
  auto readies = [&] {
    std::string log = readFile(errLog());
    int n = 0;
    for (size_t at = log.find("[shell] page ready"); at != std::string::npos; at = log.find("[shell] page ready", at + 1)) n++;
    return n;
  };
  const int readyBefore = readies();
  x->pressKey(win, "Return", {});
  ASSERT_TRUE(waitUntil([&] { return pageLoads() == 2; }, 30s)) << readFile(errLog());
  // The new page process draws the page as the first one did, and gets ready.
  ASSERT_TRUE(waitUntil([&] { return readies() == readyBefore + 1; }, kStartTimeout)) << readFile(errLog());
  int wx, wy, ww, wh;
  ASSERT_TRUE(x->geometry(win, wx, wy, ww, wh));
  ASSERT_TRUE(waitUntil(
      [&] {
        shot = x->screenshot();
        return colours(shot, wx, wy + 40, ww, wh - 40).distinct > 40;
      },
      20s))
      << colours(shot, wx, wy + 40, ww, wh - 40).distinct << " colours in the page area after the reload";
  EXPECT_LT(colours(shot, wx, wy, ww, wh).white, 0.01);
  app->signal(SIGTERM);
  EXPECT_EQ(app->waitExit(5s), std::optional<int>(0));
}

}  // namespace
}  // namespace kelvor::testing

// brenvale-check --live on a running display: the launcher's window for a
// folder follows the files as they are saved. Each edit must show in the
// window as the launcher shows that folder (its preview, pixel for pixel),
// on the menu the author was on, with the findings printed again as new and
// gone; a half-saved file gives findings, not a crash or a stale window; Esc
// and Ctrl+C end it, and nothing is written into the folder.
//
// gtest before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "gui/PngPixels.h"
#include "gui/XInput.h"
#include "gui/XWindows.h"

namespace brenvale::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Written as editors save: a new file renamed over the old one.
void Save(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".saving";
  std::ofstream(tmp, std::ios::binary) << text;
  fs::rename(tmp, path);
}

// `brenvale-check --live FOLDER` with its output on a pipe.
class Live {
 public:
  // `background`: started as a shell starts a program in the background,
  // with SIGINT ignored.
  Live(const std::string& folder, const std::vector<std::string>& extra = {},
       bool background = false) {
    // A terminal and an opener stand in first on PATH: the findings do not
    // depend on what this machine has (the check notes what it lacks).
    for (const char* tool : {"xterm", "xdg-open"})
      standIns_.Write(tool, "#!/bin/sh\nexit 0\n", 0755);
    const char* path = std::getenv("PATH");
    const std::string searchPath = standIns_.path() + ":" + (path != nullptr ? path : "");
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setenv("PATH", searchPath.c_str(), 1);
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      if (background) signal(SIGINT, SIG_IGN);
      close(fds[0]);
      std::vector<std::string> args = {BRENVALE_CHECK_EXE, "--live"};
      args.insert(args.end(), extra.begin(), extra.end());
      args.push_back(folder);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~Live() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // Waits until what it printed after `from` holds `text`; the output so far.
  bool WaitForOutput(const std::string& text, std::size_t from = 0,
                     std::chrono::milliseconds limit = 8000ms) {
    return WaitFor([&] {
      Drain();
      return output_.find(text, from) != std::string::npos;
    }, limit);
  }
  const std::string& output() {
    Drain();
    return output_;
  }
  // Its exit status once it ended within the limit, else -1.
  int Ended(std::chrono::milliseconds limit = 5000ms) {
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit)) return -1;
    ended_ = true;
    Drain();
    return status;
  }
  pid_t pid() const { return pid_; }

 private:
  void Drain() {
    char buf[4096];
    for (ssize_t n; (n = read(out_, buf, sizeof buf)) > 0;) output_.append(buf, n);
  }
  TempFolder standIns_;
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  std::string output_;
};

// The preview of one menu of `folder` as `brenvale-check --preview` draws it.
std::vector<unsigned long> Preview(const std::string& folder, const std::string& file,
                                   const std::string& menu) {
  TempFolder previews;
  const std::string cmd = std::string("'") + BRENVALE_CHECK_EXE + "' --preview '" +
                          previews.path() + "' '" + folder + "' >/dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  if (!WIFEXITED(rc) || WEXITSTATUS(rc) > 1) return {};
  const std::string index = Read(previews.path() + "index.html");
  // Each menu's heading: <h2 id="menu-N.png">FILE &mdash; MENU</h2>.
  const std::string open = "<h2 id=\"", close = "</h2>", dash = " &mdash; ";
  for (std::size_t at = index.find(open); at != std::string::npos; at = index.find(open, at)) {
    at += open.size();
    const std::size_t idEnd = index.find("\">", at);
    const std::size_t end = index.find(close, at);
    if (idEnd == std::string::npos || end == std::string::npos || idEnd > end) break;
    const std::string id = index.substr(at, idEnd - at);
    const std::string text = index.substr(idEnd + 2, end - idEnd - 2);
    if (id.rfind("menu-", 0) == 0 && text == file + dash + menu) {
      int w = 0, h = 0;
      return ReadPng(previews.path() + id, w, h);
    }
  }
  return {};
}

struct Screen {
  Display* display;
  Window window = 0;
  int x = 0, y = 0;  // the window's place on the root window

  bool Find() {
    window = FindWindow(display, "Brenvale");
    if (window == 0) return false;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return true;
  }
  std::vector<unsigned long> Now(int w = 400, int h = 350) {
    return Find() ? Pixels(display, window, 0, 0, w, h) : std::vector<unsigned long>();
  }
  // Until the window shows what `want` shows; false when it never did.
  bool Shows(const std::vector<unsigned long>& want) {
    return !want.empty() && WaitFor([&] { return Now() == want; }, 5000ms);
  }
  void Click(int wx, int wy) {
    PointerTo(display, x + wx, y + wy);
    std::this_thread::sleep_for(100ms);
    Button(display, 1, true);
    Button(display, 1, false);
    std::this_thread::sleep_for(100ms);
    PointerTo(display, 0, 0);  // nothing highlighted, as in the previews
  }
};

// What the folder holds: names, sizes and times, to see that nothing was written.
std::map<std::string, std::string> Listing(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::error_code ec;
    const auto size = e.is_regular_file() ? e.file_size() : 0;
    out[e.path().string()] = std::to_string(size) + " " +
                             std::to_string(e.last_write_time(ec).time_since_epoch().count());
  }
  return out;
}

TEST(Live, TheWindowFollowsTheFilesAsTheyAreSaved) {
  Display* display = OpenTestDisplay();
  ASSERT_NE(display, nullptr) << "this test needs an X display";
  Screen screen{display};
  PointerTo(display, 0, 0);
  TempFolder folder;
  fs::copy(BRENVALE_SOURCE_DIR "/examples/demo", folder.path(), fs::copy_options::recursive);
  fs::copy_file(BRENVALE_EXE, folder.path() + "brenvale", fs::copy_options::overwrite_existing);
  // The checker asks for both Linux launchers; which file stands for the ARM one is no matter here.
  fs::copy_file(BRENVALE_EXE, folder.path() + "brenvale-arm64",
                fs::copy_options::overwrite_existing);
  const std::string setup = folder.path() + "setup.ini";
  const std::string original = Read(setup);

  Live live(folder.path());
  ASSERT_TRUE(live.WaitForOutput("following the folder")) << live.output();
  // The demo with the Linux launchers alone: one finding.
  EXPECT_NE(live.output().find("setup.ini: warning: no brenvale.exe beside it"),
            std::string::npos)
      << live.output();
  ASSERT_TRUE(WaitFor([&] { return screen.Find(); })) << "no window";
  EXPECT_TRUE(screen.Shows(Preview(folder.path(), "setup.ini", "MainMenu")));

  // An entry's caption grows under the description box.
  std::size_t from = live.output().size();
  std::string edited = original;
  const std::string longCaption = "Read me before anything else";
  edited.replace(edited.find("Caption=Read me"), 15, "Caption=" + longCaption);
  const auto saved = std::chrono::steady_clock::now();
  Save(setup, edited);
  ASSERT_TRUE(live.WaitForOutput("changed: setup.ini: 2 new, 0 gone, 3 in all", from))
      << live.output().substr(from);
  const auto took = std::chrono::steady_clock::now() - saved;
  std::printf("findings printed again %lld ms after the save\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_TRUE(live.WaitForOutput("new:  setup.ini:5: warning: \xE2\x80\x9C" + longCaption +
                                     "\xE2\x80\x9D runs 176 pixels under the description box",
                                 from))
      << live.output().substr(from);
  EXPECT_TRUE(screen.Shows(Preview(folder.path(), "setup.ini", "MainMenu")))
      << "the window does not show the new caption";

  // On a sub-menu of another language: an edit of that file keeps it there.
  screen.Click(120, 283);  // More, at 80, 270
  screen.Click(360, 127);  // Deutsch, at 336, 120
  ASSERT_TRUE(screen.Shows(Preview(folder.path(), "de.ini", "More"))) << "not on de.ini's More";
  const std::string de = folder.path() + "de.ini";
  std::string german = Read(de);
  german.replace(german.find("Title=Mehr"), 10, "Title=Weiteres");
  from = live.output().size();
  Save(de, german);
  ASSERT_TRUE(live.WaitForOutput("changed: de.ini:", from)) << live.output().substr(from);
  EXPECT_TRUE(screen.Shows(Preview(folder.path(), "de.ini", "More")))
      << "the window left the German sub-menu or shows the old title";
  EXPECT_EQ(live.output().find("gone:", from), std::string::npos) << live.output().substr(from);

  // Half saved: the file ends within the sub-menu's second section, its
  // first one whole. The window stays on the sub-menu, now of one entry,
  // and the findings say what the cut left.
  from = live.output().size();
  const std::string half = german.substr(0, german.find("[More1]") + 9);
  std::ofstream(de, std::ios::binary | std::ios::trunc) << half;
  ASSERT_TRUE(live.WaitForOutput("changed: de.ini:", from)) << live.output().substr(from);
  EXPECT_TRUE(live.WaitForOutput("new:  de.ini: warning: [Languages]: none here", from))
      << live.output().substr(from);
  EXPECT_TRUE(screen.Shows(Preview(folder.path(), "de.ini", "More")))
      << "the window does not show the half-saved file";
  EXPECT_EQ(kill(live.pid(), 0), 0) << "it ended on a half-saved file";

  // A linked file taken away: the finding comes, and goes when it is back.
  Save(de, german);
  ASSERT_TRUE(screen.Shows(Preview(folder.path(), "de.ini", "More")));
  from = live.output().size();
  const std::string readme = folder.path() + "Readme.txt";
  fs::rename(readme, folder.path() + "Readme.old");
  ASSERT_TRUE(live.WaitForOutput("new:  setup.ini:6: warning: [MainMenu0] Link:", from))
      << live.output().substr(from);
  from = live.output().size();
  fs::rename(folder.path() + "Readme.old", readme);
  ASSERT_TRUE(live.WaitForOutput("gone: setup.ini:6: warning: [MainMenu0] Link:", from))
      << live.output().substr(from);

  // Esc closes it, and it wrote nothing into the folder.
  const auto before = Listing(folder.path());
  screen.Click(20, 330);  // the picture: the window takes the keyboard
  KeyStroke(display, XK_Escape);
  const int status = live.Ended();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Listing(folder.path()), before);
  XCloseDisplay(display);
}

// A folder removed and made again (a stick taken out and put back at the same
// place, an unpacked copy made afresh) is followed again, and said so; one
// moved away likewise.
TEST(Live, AFolderRemovedAndMadeAgainIsFollowedAgain) {
  Display* display = OpenTestDisplay();
  ASSERT_NE(display, nullptr) << "this test needs an X display";
  Screen screen{display};
  PointerTo(display, 0, 0);
  TempFolder parent;
  const std::string folder = parent.path() + "medium/";
  auto make = [&] {
    fs::copy(BRENVALE_SOURCE_DIR "/examples/demo", folder, fs::copy_options::recursive);
    fs::copy_file(BRENVALE_EXE, folder + "brenvale", fs::copy_options::overwrite_existing);
  };
  make();
  Live live(folder);
  ASSERT_TRUE(live.WaitForOutput("following the folder")) << live.output();
  ASSERT_TRUE(WaitFor([&] { return screen.Find(); })) << "no window";
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved away" : "removed");
    std::size_t from = live.output().size();
    if (moved) {
      fs::rename(folder, parent.path() + "away");
    } else {
      fs::remove_all(folder);
    }
    ASSERT_TRUE(live.WaitForOutput(folder + " was removed: following it again once a folder of "
                                            "its name is back",
                                   from))
        << live.output().substr(from);
    from = live.output().size();
    make();
    // Back with a change: the README's entry gone, which is a finding.
    fs::remove(folder + "Readme.txt");
    ASSERT_TRUE(live.WaitForOutput("new:  setup.ini:6: warning: [MainMenu0] Link:", from))
        << live.output().substr(from);
    // And followed again, as before: an edit shows.
    from = live.output().size();
    std::ofstream(folder + "Readme.txt") << "back\n";
    ASSERT_TRUE(live.WaitForOutput("gone: setup.ini:6: warning: [MainMenu0] Link:", from))
        << live.output().substr(from);
    EXPECT_TRUE(screen.Shows(Preview(folder, "setup.ini", "MainMenu")));
    if (moved) fs::remove_all(parent.path() + "away");
  }
  EXPECT_EQ(kill(live.pid(), 0), 0) << "it ended when the folder went";
  XCloseDisplay(display);
}

// Started from a script in the background (SIGINT ignored), it still ends on
// Ctrl+C, as it does in the foreground of a terminal.
TEST(Live, CtrlCEndsItAndAScaleShowsTheWindowAtThatScale) {
  Display* display = OpenTestDisplay();
  ASSERT_NE(display, nullptr) << "this test needs an X display";
  Screen screen{display};
  TempFolder folder;
  fs::copy(BRENVALE_SOURCE_DIR "/examples/demo", folder.path(), fs::copy_options::recursive);
  Live live(folder.path(), {"--scale", "1.5"}, true);
  ASSERT_TRUE(live.WaitForOutput("following the folder")) << live.output();
  ASSERT_TRUE(WaitFor([&] { return screen.Find(); })) << "no window";
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(display, screen.window, &a));
  EXPECT_EQ(a.width, 600);
  EXPECT_EQ(a.height, 525);
  kill(live.pid(), SIGINT);  // what Ctrl+C in its terminal sends
  const int status = live.Ended();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Ctrl+C did not end it: " << status;
  XCloseDisplay(display);
}

}  // namespace
}  // namespace brenvale::test

// The launcher started while a window manager is still starting up, on a
// busy machine: a manager that has just announced itself may not yet take
// the map request of a window made at that moment, and the window must show
// all the same, every time. The test runs an X server of its own (the
// manager replaces nobody's), and busy processes of its own for the load.
//
// gtest before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "gui/XWindows.h"

namespace brenvale::test {
namespace {

using namespace std::chrono_literals;

// An Xvfb of this test's own: on the display that BRENVALE_SPARE_DISPLAY
// names (where several people test on one machine), else on the first free
// number, which the server picks and reports itself.
class OwnServer {
 public:
  OwnServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const char* spare = std::getenv("BRENVALE_SPARE_DISPLAY");
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      std::vector<std::string> args = {"Xvfb"};
      if (spare != nullptr && *spare != '\0') args.push_back(std::string(":") + spare);
      for (const char* a : {"-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-noreset",
                            "-nolisten", "tcp"}) {
        args.emplace_back(a);
      }
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    close(fds[1]);
    // The server writes its number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~OwnServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

pid_t Spawn(const std::string& display, const std::vector<std::string>& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    if (chdir("/") != 0) _exit(126);
    // What they say on the way is no part of the test's output.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 1), dup2(quiet, 2);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

void End(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // A program that ignores the request is stopped after a while.
  for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

// The manager's check window on the root, as a manager sets it once it runs.
bool ManagerAnnounced(Display* d) {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0,
                     1, False, XA_WINDOW, &type, &format, &n, &after, &data);
  const bool set = data != nullptr && n == 1;
  if (data != nullptr) XFree(data);
  return set;
}

// Processes that keep cores busy while they live.
class Load {
 public:
  explicit Load(int processes) {
    for (int i = 0; i < processes; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        for (volatile unsigned long n = 0;; n = n + 1) {
        }
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~Load() {
    for (pid_t pid : pids_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

 private:
  std::vector<pid_t> pids_;
};

TEST(ManagerStart, TheWindowShowsWhenStartedAsTheManagerStarts) {
  OwnServer server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  Display* d = XOpenDisplay(server.name().c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  TempFolder folder;
  std::filesystem::copy_file(BRENVALE_EXE, folder.path() + "brenvale");
  folder.Write("setup.ini", "[MainMenu0]\nCaption=One\nLink=one.txt\n");

  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  Load load(static_cast<int>(cores / 2));
  constexpr int kTries = 30;
  std::vector<int> late;  // the tries whose window did not show
  for (int i = 0; i < kTries; ++i) {
    pid_t manager = Spawn(server.name(), {"openbox"});
    ASSERT_GT(manager, 0);
    ASSERT_TRUE(WaitFor([&] { return ManagerAnnounced(d); }, 10000ms)) << "openbox did not start";
    // Right after it announces itself, and a little later, while it is still
    // taking over the screen.
    std::this_thread::sleep_for(std::chrono::milliseconds(i % 6 * 4));
    pid_t launcher = Spawn(server.name(), {folder.path() + "brenvale"});
    ASSERT_GT(launcher, 0);
    if (!WaitFor([&] { return FindWindow(d, "Brenvale") != 0; }, 5000ms)) late.push_back(i);
    End(launcher);
    End(manager);
    // A manager that went leaves its announcement behind.
    XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(d, False);
  }
  XCloseDisplay(d);
  EXPECT_TRUE(late.empty()) << late.size() << " of " << kTries
                            << " starts showed no viewable window within 5 s";
}

}  // namespace
}  // namespace brenvale::test

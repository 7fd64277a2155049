// Measures one program's start: the time from fork to its top-level window
// named NAME becoming viewable, and its peak resident memory once it is shown.
// Under a window manager the window is mapped inside the manager's frame, so
// the root window's events name only the frame: the window is found by its
// reparenting as well, and is viewable once the frame is mapped too.
//
//   startup_probe NAME COMMAND [ARGS...]
//
// Prints "ms=<milliseconds> hwm_kb=<peak resident kB>" and kills the program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

bool HasName(Display* d, Window w, const char* name) {
  char* n = nullptr;
  bool match = XFetchName(d, w, &n) && n != nullptr && std::strcmp(n, name) == 0;
  if (n != nullptr) XFree(n);
  return match;
}

// A window may be gone by the time it is asked about (another program's, or a
// frame): that is no reason to stop.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s NAME COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);

  const double start = NowMs();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  double mapped = -1;
  Window found = 0;
  while (mapped < 0 && NowMs() - start < 10000) {
    bool changed = false;
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      changed = true;
      if (found != 0) continue;
      Window w = 0;
      if (e.type == MapNotify) w = e.xmap.window;
      if (e.type == ReparentNotify) w = e.xreparent.window;
      if (e.type == CreateNotify) w = e.xcreatewindow.window;
      if (w != 0 && HasName(d, w, argv[1])) {
        found = w;
        // Its own map and its frame's come as events on it and on the root.
        XSelectInput(d, found, StructureNotifyMask);
      }
    }
    if (found != 0 && changed) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, found, &a) && a.map_state == IsViewable) mapped = NowMs();
    }
    if (mapped < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Let it paint and settle before reading its peak memory.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long hwm = PeakKb(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(d);
  if (mapped < 0) {
    std::fprintf(stderr, "no window named %s appeared\n", argv[1]);
    return 1;
  }
  std::printf("ms=%.2f hwm_kb=%ld\n", mapped - start, hwm);
  return 0;
}

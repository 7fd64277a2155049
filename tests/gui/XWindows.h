// Finding a program's window on the display and waiting for what it does,
// for the tests that drive the real program from outside.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brenvale::test {

using namespace std::chrono_literals;

// The X display of a test that starts programs and reads their windows, or
// nullptr. A window looked at may be gone a moment later (another program's,
// a frame, a box just closed): that is no error to end the test for.
inline Display* OpenTestDisplay() {
  Display* d = XOpenDisplay(nullptr);
  if (d != nullptr) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  return d;
}

// The name that taskbars show: _NET_WM_NAME (UTF-8) where the window has one, else WM_NAME.
inline std::string WindowName(Display* d, Window w) {
  std::string out;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 8) {
    out.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (!out.empty()) return out;
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name != nullptr) out = name;
  if (name != nullptr) XFree(name);
  return out;
}

// A viewable window of that name other than `except`, or 0: a top-level one,
// or one that a window manager has put into its frame.
inline Window FindWindowUnder(Display* d, const std::string& name, Window except, Window under,
                              int depth) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, under, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && found == 0; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
      if (children[i] != except && WindowName(d, children[i]) == name) {
        found = children[i];
      } else if (depth < 2) {
        found = FindWindowUnder(d, name, except, children[i], depth + 1);
      }
    }
    if (children != nullptr) XFree(children);
  }
  return found;
}

inline Window FindWindow(Display* d, const std::string& name, Window except = 0) {
  return FindWindowUnder(d, name, except, DefaultRootWindow(d), 0);
}

// The text on the clipboard as UTF-8, "" when nobody holds it or it does not
// come within `limit`.
inline std::string ClipboardText(Display* d, std::chrono::milliseconds limit = 2000ms) {
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom into = XInternAtom(d, "BRENVALE_TEST_PASTE", False);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(d, clipboard, utf8, into, w, CurrentTime);
  XFlush(d);
  std::string out;
  const auto end = std::chrono::steady_clock::now() + limit;
  XEvent e;
  while (std::chrono::steady_clock::now() < end) {
    if (!XCheckTypedWindowEvent(d, w, SelectionNotify, &e)) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    if (e.xselection.property == 0) break;  // refused
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
      out.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    break;
  }
  XDestroyWindow(d, w);
  return out;
}

// The desktop's Xft.dpi for the programs started while it lives, as xrdb
// sets it: in the root window's RESOURCE_MANAGER, which a program reads when
// it opens the display. The resources as they were come back at the end.
class DesktopDpi {
 public:
  DesktopDpi(Display* d, int dpi) : d_(d), atom_(XInternAtom(d, "RESOURCE_MANAGER", False)) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom_, 0, 1 << 20, False, XA_STRING, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
      had_ = true;
      old_.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    std::string now;
    for (std::size_t at = 0; at < old_.size();) {
      std::size_t end = old_.find('\n', at);
      end = end == std::string::npos ? old_.size() : end + 1;
      if (old_.compare(at, 8, "Xft.dpi:") != 0) now += old_.substr(at, end - at);
      at = end;
    }
    Set(now + "Xft.dpi:\t" + std::to_string(dpi) + "\n");
  }
  ~DesktopDpi() {
    if (had_) {
      Set(old_);
    } else {
      XDeleteProperty(d_, DefaultRootWindow(d_), atom_);
      XSync(d_, False);
    }
  }
  DesktopDpi(const DesktopDpi&) = delete;
  DesktopDpi& operator=(const DesktopDpi&) = delete;

 private:
  void Set(const std::string& value) {
    XChangeProperty(d_, DefaultRootWindow(d_), atom_, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()),
                    static_cast<int>(value.size()));
    XSync(d_, False);
  }
  Display* d_;
  Atom atom_;
  bool had_ = false;
  std::string old_;
};

template <typename Pred>
inline bool WaitFor(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return pred();
}

// A stand-in for the desktop's opener, xdg-open on the launcher's PATH: it
// writes what it was given to the file $OPENED, whole or not at all.
inline constexpr const char* kRecordingOpener =
    "#!/bin/sh\nprintf '%s' \"$1\" > \"$OPENED\".tmp\nmv \"$OPENED\".tmp \"$OPENED\"\n";

// Starts `exe` from "/" (only the program folder may count, never the working
// directory) with `env` added, and waits for its window, named `title`.
// Returns the child's pid (-1 when it could not start) and sets `window`, 0
// when none showed.
inline pid_t StartProgram(Display* d, const std::string& exe,
                          const std::vector<std::pair<std::string, std::string>>& env,
                          Window& window, const std::string& title = "Brenvale") {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (chdir("/") != 0) _exit(126);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  window = 0;
  if (pid > 0) WaitFor([&] { return (window = FindWindow(d, title)) != 0; });
  return pid;
}

}  // namespace brenvale::test

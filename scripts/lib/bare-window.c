// The bare window that the measuring scripts set beside the launcher: what any
// X program pays to show 400 x 350 pixels, and nothing more.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
int main(void) {
  Display* d = XOpenDisplay(0);
  if (!d) return 1;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 400, 350, 0, 0, 0);
  XStoreName(d, w, "Bare");
  XSelectInput(d, w, ExposureMask);
  XMapWindow(d, w);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
  }
}

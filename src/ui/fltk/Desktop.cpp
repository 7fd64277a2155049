#include "ui/fltk/Desktop.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace brenvale {
namespace {

Atom A(const char* name) {
  return XInternAtom(fl_display, name, False);
}

// The window manager's check window, or 0 when none runs.
Window ManagerWindow() {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  Window w = 0;
  if (XGetWindowProperty(fl_display, DefaultRootWindow(fl_display), A("_NET_SUPPORTING_WM_CHECK"),
                         0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
      data != nullptr && n == 1 && format == 32) {
    w = *reinterpret_cast<Window*>(data);
  }
  if (data != nullptr) XFree(data);
  return w;
}

std::vector<Atom> AtomList(Window xid, Atom prop) {
  std::vector<Atom> out;
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, xid, prop, 0, 64, False, XA_ATOM, &type, &format, &n, &after,
                         &data) == Success &&
      data != nullptr && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    out.assign(atoms, atoms + n);
  }
  if (data != nullptr) XFree(data);
  return out;
}

void SetAtoms(Window xid, const char* prop, const std::vector<Atom>& atoms) {
  XChangeProperty(fl_display, xid, A(prop), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
}

void SendToManager(Window xid, const char* type, long a, long b, long c, long d) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xid;
  ev.xclient.message_type = A(type);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = a;
  ev.xclient.data.l[1] = b;
  ev.xclient.data.l[2] = c;
  ev.xclient.data.l[3] = d;
  XSendEvent(fl_display, DefaultRootWindow(fl_display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

// _NET_WM_STATE: the client writes it itself, which a manager reads when it
// maps the window, and asks a running manager to change it from then on.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
constexpr long kFromApplication = 1;

void ChangeState(Window xid, const char* state, bool add) {
  const Atom atom = A(state);
  std::vector<Atom> atoms = AtomList(xid, A("_NET_WM_STATE"));
  std::vector<Atom> kept;
  for (Atom a : atoms) {
    if (a != atom) kept.push_back(a);
  }
  if (add) kept.push_back(atom);
  SetAtoms(xid, "_NET_WM_STATE", kept);
  SendToManager(xid, "_NET_WM_STATE", add ? kStateAdd : kStateRemove, static_cast<long>(atom), 0,
                kFromApplication);
}

// The Motif hints, the one hint every manager reads for buttons and functions.
struct MotifHints {
  unsigned long flags, functions, decorations;
  long inputMode;
  unsigned long status;
};
constexpr unsigned long kMwmFunctions = 1, kMwmDecorations = 2;
constexpr unsigned long kFuncMove = 4, kFuncClose = 32;
constexpr unsigned long kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16;

ClosedHandler g_onClosed = nullptr;
void* g_onClosedData = nullptr;

int SystemHandler(void* event, void*) {
  const XEvent* ev = static_cast<const XEvent*>(event);
  if (g_onClosed == nullptr) return 0;
  const Window root = DefaultRootWindow(fl_display);
  Window gone = 0;
  if (ev->type == UnmapNotify && ev->xunmap.event == root) gone = ev->xunmap.window;
  if (ev->type == DestroyNotify && ev->xdestroywindow.event == root) {
    gone = ev->xdestroywindow.window;
  }
  if (gone != 0 && fl_find(gone) == nullptr) g_onClosed(g_onClosedData);
  return 0;  // FLTK handles every event as before
}

}  // namespace

void ListInTaskbar(Fl_Window* window) {
  const Window xid = fl_xid(window);
  SetAtoms(xid, "_NET_WM_WINDOW_TYPE", {A("_NET_WM_WINDOW_TYPE_NORMAL")});
  ChangeState(xid, "_NET_WM_STATE_SKIP_TASKBAR", false);
  XFlush(fl_display);
}

void MakeDialogOf(Fl_Window* box, Fl_Window* owner) {
  const Window xid = fl_xid(box);
  if (owner != nullptr && owner->shown()) XSetTransientForHint(fl_display, xid, fl_xid(owner));
  SetAtoms(xid, "_NET_WM_WINDOW_TYPE", {A("_NET_WM_WINDOW_TYPE_DIALOG")});
  const MotifHints motif{kMwmFunctions | kMwmDecorations, kFuncMove | kFuncClose,
                         kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
  const Atom motifAtom = A("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, xid, motifAtom, motifAtom, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&motif), 5);
  if (XSizeHints* hints = XAllocSizeHints()) {
    hints->flags = PMinSize | PMaxSize | PPosition | USPosition;
    hints->min_width = hints->max_width = box->w();
    hints->min_height = hints->max_height = box->h();
    hints->x = box->x();
    hints->y = box->y();
    XSetWMNormalHints(fl_display, xid, hints);
    XFree(hints);
  }
  ChangeState(xid, "_NET_WM_STATE_MODAL", true);
  XFlush(fl_display);
}

void TakeFocus(Fl_Window* window) {
  if (window == nullptr || !window->shown()) return;
  const Window xid = fl_xid(window);
  // A window that is not viewable (minimized, or not mapped yet) is left
  // alone: the focus on it is an X error, and activating it would restore it.
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(fl_display, xid, &attrs) || attrs.map_state != IsViewable) return;
  SendToManager(xid, "_NET_ACTIVE_WINDOW", kFromApplication, CurrentTime, 0, 0);
  XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
  XFlush(fl_display);
}

bool FocusBelongsToNobody() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(fl_display, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(fl_display)) return true;
  const Window manager = ManagerWindow();
  return manager != 0 && focus == manager;
}

void WatchOtherWindowsClosing(ClosedHandler onClosed, void* data) {
  static bool installed = false;
  g_onClosed = onClosed;
  g_onClosedData = data;
  if (onClosed == nullptr || installed) return;
  installed = true;
  const Window root = DefaultRootWindow(fl_display);
  XWindowAttributes attrs{};
  XGetWindowAttributes(fl_display, root, &attrs);
  XSelectInput(fl_display, root, attrs.your_event_mask | SubstructureNotifyMask);
  Fl::add_system_handler(SystemHandler, nullptr);
}

}  // namespace brenvale

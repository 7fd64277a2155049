// The launcher's windows as the window manager sees them: the menu window
// listed in the taskbar and holding the keyboard focus, the message boxes as
// modal dialogs of it. Plain EWMH and ICCCM hints, so that any X11 desktop
// (and the bare server of the tests) treats them alike.
#pragma once

class Fl_Window;

namespace brenvale {

// Right after show(): an ordinary application window in the taskbar, which
// FLTK's border(0) would leave out (_NET_WM_STATE_SKIP_TASKBAR).
void ListInTaskbar(Fl_Window* window);

// Right after show(): a fixed-size dialog of `owner`, transient for it and
// modal, with no minimize, maximize or resize.
void MakeDialogOf(Fl_Window* box, Fl_Window* owner);

// Asks for the keyboard focus for a shown window, as an application's own
// window does when it is shown or when a box it opened closes.
void TakeFocus(Fl_Window* window);

// True when the keyboard focus belongs to no window of any program (none,
// the root, or the window manager's own check window).
bool FocusBelongsToNobody();

// Calls `onClosed` whenever a top-level window of another program goes away.
// One watcher at a time; nullptr removes it.
using ClosedHandler = void (*)(void* data);
void WatchOtherWindowsClosing(ClosedHandler onClosed, void* data);

}  // namespace brenvale

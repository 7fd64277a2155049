// What screen readers and other accessibility clients read of the menu
// window: its client object, with one child for each entry label in window
// order, and each label's own child window answering for its entry. The
// system's default objects for these windows call every label "static text"
// or "client", never focused, with the caption's prefix markers half
// applied; these objects say what the entry is.
//
// The libraries behind them load from the system folder at the first
// question a client asks, so a launcher that no client reads loads none of
// them, and a DLL of that name lying beside the exe on the medium is never
// taken for the system's.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "menu/Accessible.h"
#include "menu/FormSurface.h"

namespace brenvale::win32 {

// One entry label as a client reads it: the menu's accessible item, with its
// own child window.
struct AccessibleEntry {
  LabelId id = 0;
  HWND hwnd = nullptr;
  std::wstring name;  // the caption as shown: prefix markers applied
  std::wstring description;
  accessible::Role role = accessible::Role::Button;
  bool focusable = false;
  bool focused = false;  // told focused while the window holds the keyboard
  bool checked = false;
  bool unavailable = false;
  bool onScreen = false;
};

// The window's side, asked afresh at every question, so no answer is stale.
// What an answer is, the menu's accessible model decides; the objects only
// say it in MSAA's terms.
class AccessibleWindow {
 public:
  virtual HWND Window() const = 0;
  // The menu as readers meet it now: the container (the client area) and
  // its entries, in creation order.
  virtual accessible::Menu Model() = 0;
  // An entry label's own child window; nullptr once it is gone.
  virtual HWND EntryWindow(LabelId id) const = 0;
  // What readers were last told has the focus, while the menu is active: the
  // highlight, or after a language switch the language now in use (0: the
  // container).
  virtual LabelId ToldFocus() const = 0;
  // Presses the entry as Enter does (accessible::Press), once the client's
  // call has returned.
  virtual void Press(LabelId id) = 0;

 protected:
  ~AccessibleWindow() = default;
};

// The model's entries that have their child window, as clients read them.
std::vector<AccessibleEntry> EntriesOf(AccessibleWindow& window, const accessible::Menu& menu);

class AccessibleObject;

class Accessibility {
 public:
  explicit Accessibility(AccessibleWindow& window) : window_(window) {}
  ~Accessibility();  // objects that clients still hold say they are gone
  Accessibility(const Accessibility&) = delete;
  Accessibility& operator=(const Accessibility&) = delete;

  // WM_GETOBJECT for the window (id 0) or for an entry label's child window;
  // false where the system's default object is to answer.
  bool Answer(LabelId id, WPARAM wp, LPARAM lp, LRESULT* result);
  // The label has left the window.
  void Forget(LabelId id);

  // For the objects.
  AccessibleWindow& Window() { return window_; }
  AccessibleObject* ObjectFor(LabelId id);  // made on first use; 0: the window

 private:
  AccessibleWindow& window_;
  std::map<LabelId, AccessibleObject*> objects_;  // one reference each
};

}  // namespace brenvale::win32

// The Win32 window's side of accessibility: the menu's model as the window
// holds it, its entries' windows, and the events readers are told.
#include "platform/win32/WinText.h"
#include "ui/win32/Win32Form.h"
#include "ui/win32/Win32FormParts.h"

namespace brenvale::win32 {

void Win32Form::ActivateEntry(LabelId id) {
  if (form_ != nullptr && accessible::CanPress(Model(), id)) accessible::Press(*form_, id);
}

Win32Form::Label* Win32Form::Find(LabelId id) {
  for (Label& l : labels_) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

const Win32Form::Label* Win32Form::Find(LabelId id) const {
  for (const Label& l : labels_) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

accessible::Menu Win32Form::Model() {
  if (form_ == nullptr || hwnd_ == nullptr) return {};
  // A message box, being modal, disables the window while it is open.
  std::optional<accessible::Box> box;
  if (!IsWindowEnabled(hwnd_)) box = accessible::Box{};
  // The keyboard is ours while the window or its box has it.
  HWND focus = GetFocus();
  const bool holds = focus != nullptr &&
                     (focus == hwnd_ || (box && GetAncestor(focus, GA_ROOTOWNER) == hwnd_));
  accessible::Menu m =
      accessible::Describe(*form_, *this, accessible::WindowState{Utf8(title_), holds, box});
  if (m.name.empty()) m.name = Utf8(title_);
  return m;
}

HWND Win32Form::EntryWindow(LabelId id) const {
  const Label* l = Find(id);
  return l != nullptr ? l->hwnd : nullptr;
}

HWND Win32Form::OpenBox() const {
  HWND focus = GetFocus();
  if (focus == nullptr || IsWindowEnabled(hwnd_)) return nullptr;
  HWND box = GetAncestor(focus, GA_ROOT);
  return box != hwnd_ && GetWindow(box, GW_OWNER) == hwnd_ ? box : nullptr;
}

void Win32Form::Tell() {
  if (form_ == nullptr || hwnd_ == nullptr) return;
  accessible::Menu now = Model();
  const std::vector<accessible::Event> events = accessible::Changes(told_, now);
  const bool boxWasOpen = told_.box.has_value();
  told_ = std::move(now);
  using K = accessible::Event::Kind;
  for (const accessible::Event& e : events) {
    if (e.kind == K::MenuLoaded) {
      NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
      NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd_, OBJID_CLIENT, CHILDID_SELF);
    } else if (e.kind == K::BoxActivated && boxWasOpen) {
      // A box that shows tells itself; one that becomes the active window
      // again is told here, with its focused button.
      if (HWND box = OpenBox()) {
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, box, OBJID_WINDOW, CHILDID_SELF);
        NotifyWinEvent(EVENT_OBJECT_FOCUS, GetFocus(), OBJID_CLIENT, CHILDID_SELF);
      }
    } else if (e.kind == K::FocusMoved) {
      toldFocus_ = e.item;
      const Label* l = e.item != 0 ? Find(e.item) : nullptr;
      if (l != nullptr && l->hwnd != nullptr) {
        NotifyWinEvent(EVENT_OBJECT_FOCUS, l->hwnd, OBJID_CLIENT, CHILDID_SELF);
      } else {
        NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd_, OBJID_CLIENT, CHILDID_SELF);
      }
    }
    // The window's activation and the box are the system's to tell
    // (EVENT_SYSTEM_FOREGROUND, the box's own events).
  }
}

void Win32Form::Press(LabelId id) {
  if (hwnd_ != nullptr) PostMessageW(hwnd_, kActivateEntry, static_cast<WPARAM>(id), 0);
}

}  // namespace brenvale::win32

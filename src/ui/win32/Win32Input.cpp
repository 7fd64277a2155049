// The Win32 window's input: keys, the pointer and its capture, to the menu logic.
#include <windowsx.h>

#include "ui/win32/Win32Form.h"
#include "ui/win32/Win32FormParts.h"

namespace brenvale::win32 {

namespace {

PointerButton ButtonOf(UINT msg) {
  if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP) return PointerButton::Right;
  if (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP) return PointerButton::Middle;
  return PointerButton::Left;
}

}  // namespace

TShiftState KeyShift(LPARAM lp) {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (lp & (1 << 29)) s |= ssAlt;  // never set on WM_KEYDOWN
  return s;
}

bool Win32Form::Input(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN:
      // The key map is in virtual-key codes; Tab came through the loop's hook.
      if (wp != VK_TAB && form_ != nullptr) form_->KeyDown(static_cast<int>(wp), KeyShift(lp));
      return true;
    case WM_MOUSEMOVE:
      MouseMoved(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return true;
    case WM_MOUSELEAVE:
      MouseLeft();
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      ButtonChanged(msg, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return true;
    case WM_CAPTURECHANGED:
      // Another window took the pointer; our own release says so too, with none.
      if (form_ != nullptr && reinterpret_cast<HWND>(lp) != hwnd_) form_->CaptureLost();
      return true;
    default:
      return false;
  }
}

void Win32Form::MouseLeft() {
  // Left for real where the pointer is off the window now; a window that
  // came over it leaves it where it was.
  tracking_ = false;
  POINT p{};
  RECT client{};
  GetCursorPos(&p);
  ScreenToClient(hwnd_, &p);
  GetClientRect(hwnd_, &client);
  moves_.Left(!PtInRect(&client, p));
}

void Win32Form::ButtonChanged(UINT msg, int x, int y) {
  moves_.At(x, y);  // the menu moves there first
  if (form_ == nullptr) return;
  const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  if (down) {
    form_->ButtonDown(ButtonOf(msg), x, y);
  } else {
    form_->ButtonUp(ButtonOf(msg), x, y);
  }
}

LRESULT Win32Form::ShowShape() {
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(hwnd_, &p);
  const bool hand = form_->ShapeAt(p.x, p.y) == PointerShape::Hand;
  SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
  return TRUE;
}

void Win32Form::MouseMoved(int x, int y) {
  // The entry labels and the description are child windows, made, shown,
  // hidden and destroyed as the menu changes: each change makes a move up.
  if (!moves_.Take(x, y)) return;
  if (!tracking_) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
    tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  if (form_ != nullptr) form_->PointerMoved(x, y);
}

void Win32Form::CapturePointer() {
  if (hwnd_ != nullptr) SetCapture(hwnd_);
}

void Win32Form::ReleasePointer() {
  if (hwnd_ != nullptr && GetCapture() == hwnd_) ReleaseCapture();
}

}  // namespace brenvale::win32

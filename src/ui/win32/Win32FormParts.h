// What the Win32 window's units share: its colours, its own messages and the
// modifier keys of a key message.
#pragma once

#include <windows.h>

#include "menu/Look.h"
#include "ui/win32/Win32Form.h"

namespace brenvale::win32 {

constexpr COLORREF Ref(look::Rgb c) {
  return RGB(c.r, c.g, c.b);
}
constexpr COLORREF kEntryRed = Ref(look::kEntryRed);
constexpr COLORREF kFormColour = Ref(look::kFormColour);
// An accessibility client's activation of an entry (wParam its label), run
// once the client's call has returned, as any event is.
constexpr UINT kActivateEntry = WM_APP + 1;
// Readers are told what changed once the system's activation is done.
constexpr UINT kTell = WM_APP + 2;

// The modifiers held with a key message whose lParam is `lp`.
TShiftState KeyShift(LPARAM lp);

}  // namespace brenvale::win32

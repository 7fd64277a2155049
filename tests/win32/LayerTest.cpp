// The Win32 window in this process, driven by its own window messages: the
// shared pointer cases, so that the layer is held to the menu logic's rules
// of hit testing, capture and the hotspots, with nothing of its own deciding.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "FakeSurface.h"
#include "PointerCases.h"
#include "menu/SetupSource.h"
#include "ui/win32/Win32Form.h"

namespace brenvale::test {
namespace {

constexpr const char* kSite = "https://example.org/";

LPARAM At(const PicturePoint& p) {
  return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

UINT MessageOf(PointerButton b, bool down) {
  switch (b) {
    case PointerButton::Left:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case PointerButton::Middle:
      return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case PointerButton::Right:
      break;
  }
  return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
}

WPARAM HeldFlag(PointerButton b) {
  return b == PointerButton::Left     ? MK_LBUTTON
         : b == PointerButton::Middle ? MK_MBUTTON
                                      : MK_RBUTTON;
}

TEST(Win32Layer, PointerCasesOfTheSharedTable) {
  const std::vector<PointerCase> cases = ReadPointerCases(BRENVALE_SOURCE_DIR);
  ASSERT_FALSE(cases.empty());
  Image wide;
  wide.width = kPointerPictureWidth;
  wide.height = kPointerPictureHeight;
  wide.pixels.assign(std::size_t{kPointerPictureWidth} * kPointerPictureHeight * 3, 40);
  MemoryFolder folder;
  folder.Write("setup.ini", kPointerSetup);
  for (const PointerCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeShell shell;
    win32::Win32Form surface(GetModuleHandleW(nullptr), "C:\\disc\\", {wide, ""});
    ASSERT_TRUE(surface.Create());
    TMainForm form(surface, shell, folder, "C:\\disc\\", kSite);
    surface.Attach(&form);
    surface.Start();
    const HWND hwnd = surface.hwnd();
    PicturePoint at{0, 0};
    WPARAM held = 0;
    for (const PointerStep& s : c.steps) {
      switch (s.kind) {
        case PointerStep::Kind::Move:
          ASSERT_TRUE(PointOf(form, s.target, at)) << s.target;
          SendMessageW(hwnd, WM_MOUSEMOVE, held, At(at));
          break;
        case PointerStep::Kind::Press:
          held |= HeldFlag(s.button);
          SendMessageW(hwnd, MessageOf(s.button, true), held, At(at));
          break;
        case PointerStep::Kind::Release:
          held &= ~HeldFlag(s.button);
          SendMessageW(hwnd, MessageOf(s.button, false), held, At(at));
          break;
        case PointerStep::Kind::Key:
          SendMessageW(hwnd, WM_KEYDOWN, static_cast<WPARAM>(s.key), 1);
          break;
      }
    }
    const auto sites = std::count_if(shell.opened.begin(), shell.opened.end(),
                                     [](const auto& o) { return o.first == kSite; });
    EXPECT_EQ(HighlightOf(form), c.highlighted);
    EXPECT_EQ(sites, c.siteOpens);
    EXPECT_EQ(static_cast<int>(shell.opened.size() - sites), c.shellOpens);
    EXPECT_EQ(form.MenuName(), c.menu);
    // A left press holds the system's capture for the window until its release.
    EXPECT_EQ(GetCapture() == hwnd, (held & MK_LBUTTON) != 0);
  }
}

}  // namespace
}  // namespace brenvale::test

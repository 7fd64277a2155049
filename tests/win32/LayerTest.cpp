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

// The picture the pointer cases are laid out on, which brings both hotspots in.
Image PointerPicture() {
  Image wide;
  wide.width = kPointerPictureWidth;
  wide.height = kPointerPictureHeight;
  wide.pixels.assign(std::size_t{kPointerPictureWidth} * kPointerPictureHeight * 3, 40);
  return wide;
}

TEST(Win32Layer, PointerCasesOfTheSharedTable) {
  const std::vector<PointerCase> cases = ReadPointerCases(BRENVALE_SOURCE_DIR);
  ASSERT_FALSE(cases.empty());
  const Image wide = PointerPicture();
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
          // A target: the button's message at the new place, with no move before it.
          if (!s.target.empty()) {
            ASSERT_TRUE(PointOf(form, s.target, at)) << s.target;
          }
          held |= HeldFlag(s.button);
          SendMessageW(hwnd, MessageOf(s.button, true), held, At(at));
          break;
        case PointerStep::Kind::Release:
          if (!s.target.empty()) {
            ASSERT_TRUE(PointOf(form, s.target, at)) << s.target;
          }
          held &= ~HeldFlag(s.button);
          SendMessageW(hwnd, MessageOf(s.button, false), held, At(at));
          break;
        case PointerStep::Kind::Key:
          SendMessageW(hwnd, WM_KEYDOWN, static_cast<WPARAM>(s.key), 1);
          break;
        case PointerStep::Kind::Leave: {
          // The pointer off the window, where the system looks when it says so.
          ASSERT_TRUE(PointOf(form, "outside", at));
          RECT r{};
          GetWindowRect(hwnd, &r);
          SetCursorPos(r.right + 20, r.bottom + 20);
          SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
          break;
        }
        case PointerStep::Kind::MadeUp: {
          // What the system sends when child windows change under the
          // resting pointer; and when a window came over it and went.
          SendMessageW(hwnd, WM_MOUSEMOVE, held, At(at));
          POINT p{at.x, at.y};
          ClientToScreen(hwnd, &p);
          SetCursorPos(p.x, p.y);
          SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
          SendMessageW(hwnd, WM_MOUSEMOVE, held, At(at));
          break;
        }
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

// A shell that hands the window a message while it opens, as a call that
// waits and dispatches meanwhile may: a move of the pointer over the background.
class PumpingShell : public Shell {
 public:
  HWND window = nullptr;
  LPARAM movedTo = 0;
  std::vector<std::string> opened;
  int Open(const std::string& target, const std::string&) override {
    opened.push_back(target);
    SendMessageW(window, WM_MOUSEMOVE, 0, movedTo);
    return 42;
  }
};

TEST(Win32Layer, AMessageThatArrivesWhileAHandlerRunsComesAfterIt) {
  const Image wide = PointerPicture();
  MemoryFolder folder;
  folder.Write("setup.ini", kPointerSetup);
  PumpingShell shell;
  win32::Win32Form surface(GetModuleHandleW(nullptr), "C:\\disc\\", {wide, ""});
  ASSERT_TRUE(surface.Create());
  TMainForm form(surface, shell, folder, "C:\\disc\\", kSite);
  surface.Attach(&form);
  surface.Start();
  shell.window = surface.hwnd();
  PicturePoint alpha{}, background{};
  ASSERT_TRUE(PointOf(form, "item0", alpha));
  ASSERT_TRUE(PointOf(form, "background", background));
  shell.movedTo = At(background);
  SendMessageW(surface.hwnd(), WM_MOUSEMOVE, 0, At(alpha));
  SendMessageW(surface.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, At(alpha));
  // The press opened the entry it was made on; the move came after it, and counted.
  EXPECT_EQ(shell.opened, (std::vector<std::string>{"C:\\disc\\alpha.txt"}));
  EXPECT_EQ(HighlightOf(form), "none");
}

}  // namespace
}  // namespace brenvale::test

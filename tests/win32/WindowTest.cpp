// brenvale.exe in a temporary distribution folder, started as a user starts
// it and driven with synthetic input (SendInput), checked on the screen by
// pixel readback, through its window's properties and by the text of the
// boxes it opens. Runs under Wine on an X server with a window manager.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ActivationCases.h"
#include "win32/BrandedExes.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using brenvale::test::ActivationCase;
using brenvale::test::ReadActivationCases;

// A path of the build machine as Wine sees it.
std::wstring HostPath(const std::string& unixPath) {
  std::wstring w = L"Z:";
  for (char c : unixPath) w += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return w;
}

std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += static_cast<char>(c);  // the test's own texts are ASCII
  return s;
}

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return pred();
}

bool IsRed(COLORREF c) {
  return GetRValue(c) > 190 && GetGValue(c) < 120 && GetBValue(c) < 120;
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    folder = fs::path(tmp) / (L"brenvale-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount()));
    fs::create_directories(folder);
    fs::copy_file(HostPath(BRENVALE_EXE), folder / L"brenvale.exe");
    cases =
        ReadActivationCases(Narrow(HostPath(BRENVALE_SOURCE_DIR "/tests/activation-cases.txt")));
    ASSERT_FALSE(cases.empty());
    // One menu item a case, in table order, then a sub-menu; two languages.
    std::string ini;
    int i = 0;
    for (const ActivationCase& c : cases) {
      const std::string n = std::to_string(i++);
      ini += "[MainMenu" + n + "]\nCaption=Case " + n + "\nDescription=Case " + n + "\n";
      if (!c.link.empty()) ini += "Link=" + c.link + "\n";
      if (c.holds == "damaged-program") Write(c.link, "MZ this is not a program");
      if (c.holds == "document") Write(c.link, std::string("\x01\x02\x03\x04", 4));
    }
    toolsItem = i;
    ini += "[MainMenu" + std::to_string(i) + "]\nCaption=Tools\nLink={Tools}\nDescription=More\n";
    ini += "[Tools0]\nTitle=The tools\nCaption=Back\nLink={MainMenu}\nDescription=Back\n";
    ini += "[Languages]\nEnglish=setup.ini\nDeutsch=de.ini\n";
    Write("setup.ini", ini);
    Write("de.ini",
          "[MainMenu0]\nCaption=Eins\n[Dictionary]\nExit=Beenden\n"
          "[Languages]\nEnglish=setup.ini\nDeutsch=de.ini\n");
  }
  void TearDown() override {
    Stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  void Stop() {
    if (process.hProcess == nullptr) return;
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
    hwnd = nullptr;
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }

  void Launch(const wchar_t* title = L"Brenvale") {
    // Started from elsewhere: the program folder, not the working directory, counts.
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring cmd = L"\"" + (folder / L"brenvale.exe").wstring() + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, L"C:\\",
                               &si, &process));
    ASSERT_TRUE(WaitFor([&] {
      hwnd = FindWindowW(L"TMainForm", title);
      return hwnd != nullptr && IsWindowVisible(hwnd);
    }));
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    origin = p;
    // A click on the background gives the window the keyboard; it activates nothing.
    MoveTo(20, 330);
    Click();
    ASSERT_TRUE(WaitFor([&] { return RedIn(80, 120, 100, 25) > 50; }));
  }

  void Send(std::vector<INPUT> inputs) {
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  }
  void MoveTo(int x, int y) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = MulDiv(origin.x + x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    in.mi.dy = MulDiv(origin.y + y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    Send({in});
    std::this_thread::sleep_for(150ms);
  }
  // Windows itself sends a move to where the pointer already is whenever
  // windows change under it (made, destroyed, shown, hidden, resized); Wine
  // does so when a top-level window comes or goes under the pointer, not for
  // child windows. So a window of the test's own comes and goes there.
  void WindowsChangeUnderThePointer() {
    POINT p;
    GetCursorPos(&p);
    HWND w =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"STATIC", L"",
                        WS_POPUP, p.x - 5, p.y - 5, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    Pump(150ms);
    DestroyWindow(w);
    Pump(150ms);
  }
  static void Pump(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      std::this_thread::sleep_for(10ms);
    }
  }
  void Click() {
    INPUT down{}, up{};
    down.type = up.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    Send({down, up});
    std::this_thread::sleep_for(200ms);
  }
  void Key(WORD vk, bool shift = false) {
    std::vector<INPUT> in;
    auto key = [&](WORD k, bool up) {
      INPUT i{};
      i.type = INPUT_KEYBOARD;
      i.ki.wVk = k;
      i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      in.push_back(i);
    };
    if (shift) key(VK_SHIFT, false);
    key(vk, false);
    key(vk, true);
    if (shift) key(VK_SHIFT, true);
    Send(in);
    std::this_thread::sleep_for(150ms);
  }

  // The screen's pixels (0x00RRGGBB, rows top first) of a part of the window.
  std::vector<unsigned> Capture(int x, int y, int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, w, h, screen, origin.x + x, origin.y + y, SRCCOPY);
    GdiFlush();
    std::vector<unsigned> out(static_cast<const unsigned*>(bits),
                              static_cast<const unsigned*>(bits) + static_cast<std::size_t>(w) * h);
    for (unsigned& p : out) p &= 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return out;
  }

  COLORREF PixelAt(int x, int y) {
    HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, origin.x + x, origin.y + y);
    ReleaseDC(nullptr, dc);
    return c;
  }
  int RedIn(int x, int y, int w, int h) {
    int n = 0;
    for (unsigned p : Capture(x, y, w, h))
      n += IsRed(RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF)) ? 1 : 0;
    return n;
  }
  // The row of the horizontal connector line, or -1 when the panel is hidden.
  int ConnectorRow() {
    if (RedIn(272, 250, 2, 50) < 90) return -1;
    for (int y = 100; y < 350; ++y) {
      if (RedIn(252, y, 18, 1) == 18) return y;
    }
    return -1;
  }
  // The menu item whose connector shows: plain items are 30 pixels apart from 120.
  int HighlightedItem() {
    const int row = ConnectorRow();
    return row < 0 ? -1 : (row - 120) / 30;
  }

  // The share of a window's client area (in screen pixels) that is near black:
  // a box whose body went unpainted, or was painted from another window's
  // buffer, shows as black.
  static double DarkShare(HWND w, const RECT* part = nullptr) {
    RECT r;
    if (part != nullptr) {
      r = *part;
    } else {
      GetClientRect(w, &r);
    }
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return 1.0;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    int dark = 0;
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        const COLORREF c = GetPixel(mem, i, j);
        dark += (GetRValue(c) < 48 && GetGValue(c) < 48 && GetBValue(c) < 48) ? 1 : 0;
      }
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return static_cast<double>(dark) / (width * height);
  }

  static BOOL CALLBACK FindBox(HWND w, LPARAM found) {
    wchar_t cls[32] = {};
    GetClassNameW(w, cls, 32);
    if (std::wstring(cls) == L"#32770" && IsWindowVisible(w)) {
      *reinterpret_cast<HWND*>(found) = w;
      return FALSE;
    }
    return TRUE;
  }
  // The message box open at the moment (a "#32770" window), or nullptr.
  HWND OpenBox() {
    HWND found = nullptr;
    EnumWindows(&Window::FindBox, reinterpret_cast<LPARAM>(&found));
    return found;
  }
  static std::wstring TextOf(HWND w, int id) {
    wchar_t buf[2048] = {};
    if (id < 0) {
      GetWindowTextW(w, buf, 2048);
    } else {
      GetDlgItemTextW(w, id, buf, 2048);
    }
    return buf;
  }
  bool Exited(DWORD* code) {
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(process.hProcess, code);
    return true;
  }

  fs::path folder;
  std::vector<ActivationCase> cases;
  int toolsItem = 0;
  PROCESS_INFORMATION process{};
  HWND hwnd = nullptr;
  POINT origin{};
};

TEST_F(Window, BorderlessCentredSizedToThePictureAndInTheTaskbar) {
  Launch();
  RECT client, outer, work;
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &outer);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 350);
  // No frame: the outer rectangle is the client area, centred on the work area.
  EXPECT_EQ(outer.right - outer.left, 400);
  EXPECT_EQ(outer.bottom - outer.top, 350);
  EXPECT_EQ(outer.left, work.left + (work.right - work.left - 400) / 2);
  EXPECT_EQ(outer.top, work.top + (work.bottom - work.top - 350) / 2);
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(TextOf(hwnd, -1), L"Brenvale");  // the taskbar button's text
  EXPECT_EQ(GetForegroundWindow(), hwnd);
}

TEST_F(Window, PictureAndLabelsWhereTheLayoutPutsThem) {
  Launch();
  // The picture, pixel for pixel, where no label lies.
  std::ifstream bmp(Narrow(HostPath(BRENVALE_SOURCE_DIR "/resources/background.bmp")),
                    std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(bmp)), {});
  ASSERT_GT(data.size(), 1078u);
  auto u32 = [&](std::size_t at) { return *reinterpret_cast<const uint32_t*>(&data[at]); };
  const uint32_t offBits = u32(10), width = u32(18);
  const int height = static_cast<int>(u32(22));
  auto pictureAt = [&](int x, int y) {
    const int row = height > 0 ? height - 1 - y : y;
    const unsigned char index = data[offBits + row * ((width + 3) / 4 * 4) + x];
    const unsigned char* q = reinterpret_cast<const unsigned char*>(&data[54 + index * 4]);
    return RGB(q[2], q[1], q[0]);
  };
  for (auto [x, y] : {std::pair{0, 0},
                      {399, 0},
                      {0, 349},
                      {399, 349},
                      {200, 20},
                      {30, 200},
                      {250, 340},
                      {300, 250}}) {
    EXPECT_EQ(PixelAt(x, y), pictureAt(x, y)) << x << "," << y;
  }
  // Plain layout: items at 80, 120 + 30 i in 16 points, then Exit in 10-point bold.
  for (int i = 0; i <= toolsItem; ++i) EXPECT_GT(RedIn(80, 120 + 30 * i, 70, 24), 40) << i;
  EXPECT_EQ(RedIn(60, 120, 18, 200), 0);  // nothing left of the column
  EXPECT_GT(RedIn(80, 120 + 30 * (toolsItem + 1), 30, 16), 15);
  // The language column ends 16 pixels short of the right edge, from top 100.
  EXPECT_GT(RedIn(330, 100, 54, 16), 20);
  EXPECT_GT(RedIn(330, 120, 54, 16), 20);
  EXPECT_EQ(RedIn(384, 95, 16, 60), 0);
  // The panel is hidden until something is highlighted.
  EXPECT_EQ(ConnectorRow(), -1);
  EXPECT_EQ(RedIn(192, 82, 60, 129), 0);
}

TEST_F(Window, HoverUnderlinesAndShowsThePanelUntilTheBackground) {
  Launch();
  const int plain = RedIn(80, 150, 120, 26);
  MoveTo(90, 162);  // item 1
  EXPECT_TRUE(WaitFor([&] { return HighlightedItem() == 1; }));
  EXPECT_GT(RedIn(80, 150, 120, 26), plain + 40);  // the underline
  EXPECT_GT(RedIn(192, 82, 153, 129), 20);         // the description text
  // The description box keeps the highlight; the background clears it.
  MoveTo(200, 100);
  EXPECT_EQ(HighlightedItem(), 1);
  MoveTo(20, 330);
  EXPECT_TRUE(WaitFor([&] { return ConnectorRow() == -1; }));
  EXPECT_EQ(RedIn(80, 150, 120, 26), plain);
  // The hand over an entry that acts, the arrow over the background. (Wine's
  // cursor handles are the program's own, so the two are told apart.)
  auto cursor = [] {
    CURSORINFO ci{};
    ci.cbSize = sizeof ci;
    GetCursorInfo(&ci);
    return ci.hCursor;
  };
  MoveTo(90, 132);
  const HCURSOR overEntry = cursor();
  MoveTo(20, 330);
  const HCURSOR overBackground = cursor();
  EXPECT_NE(overEntry, overBackground);
  MoveTo(90, 222);
  EXPECT_EQ(cursor(), overEntry);
}

TEST_F(Window, KeysMoveTheHighlightWithWrapAround) {
  Launch();
  Key(VK_TAB, true);  // nothing highlighted: Shift+Tab starts at the first entry too
  EXPECT_TRUE(WaitFor([&] { return HighlightedItem() == 0; }));
  Key(VK_TAB);
  EXPECT_TRUE(WaitFor([&] { return HighlightedItem() == 1; }));
  Key(VK_DOWN);
  EXPECT_TRUE(WaitFor([&] { return HighlightedItem() == 2; }));
  Key(VK_TAB, true);
  EXPECT_TRUE(WaitFor([&] { return HighlightedItem() == 1; }));
  Key(VK_UP);
  Key(VK_UP);
  // From the first entry back to the last: the last language, underlined, no panel.
  const int lastLanguage = RedIn(330, 120, 54, 18);
  EXPECT_TRUE(WaitFor([&] { return HighlightedItem() == -1; }));
  Key(VK_UP);  // the language before it
  Key(VK_DOWN);
  EXPECT_EQ(RedIn(330, 120, 54, 18), lastLanguage);
  Key(VK_DOWN);  // and on round to the first
  EXPECT_TRUE(WaitFor([&] { return HighlightedItem() == 0; }));
}

TEST_F(Window, ActivationCasesOfTheSharedTable) {
  Launch();
  const std::string target = Narrow(folder.wstring()) + "\\";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ActivationCase& c = cases[i];
    SCOPED_TRACE("link \"" + c.link + "\"");
    MoveTo(90, 132 + 30 * static_cast<int>(i));
    ASSERT_TRUE(WaitFor([&] { return HighlightedItem() == static_cast<int>(i); }));
    Click();
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = OpenBox()) != nullptr; }));
    EXPECT_EQ(Narrow(TextOf(box, 0xFFFF)), c.BoxText(target));
    EXPECT_EQ(Narrow(TextOf(box, -1)), c.caption);
    EXPECT_EQ(GetWindow(box, GW_OWNER), hwnd);
    EXPECT_FALSE(IsWindowEnabled(hwnd));  // modal: the menu takes no input
    // The box paints its own body: mostly the dialog colour, the text's
    // glyphs a small part, and never the black of an unpainted window.
    EXPECT_TRUE(WaitFor([&] { return DarkShare(box) < 0.2; })) << DarkShare(box);
    if (HWND label = GetDlgItem(box, 0xFFFF); label != nullptr) {
      RECT area;
      GetClientRect(label, &area);
      EXPECT_LT(DarkShare(label, &area), 0.3);
    }
    // Enter closes the first box, Esc the next.
    Key(i % 2 == 0 ? VK_RETURN : VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return OpenBox() == nullptr; }));
    // The menu is as it was: the entry still highlighted, with its panel.
    EXPECT_TRUE(WaitFor([&] { return HighlightedItem() == static_cast<int>(i); }));
  }
}

// The boxes in the menu's language: the error box's caption and text and the
// application error box's text from the dictionary; the button is the
// system's own, whatever the dictionary says.
TEST_F(Window, BoxesShowTheDictionarysWords) {
  Write("setup.ini",
        "[MainMenu0]\nCaption=Case 0\nLink=missing.txt\nDescription=d\n"
        "[MainMenu1]\nCaption=Case 1\nDescription=d\n"
        "[Dictionary]\nError=Fehler\nOK=Schlie\xC3\x9F" "en\n"
        "Unable to find file=Datei nicht gefunden\n"
        "Range check error=Bereichs\xC3\xBC" "berschreitung %s%n\n");
  Launch();
  const std::wstring target = folder.wstring() + L"\\missing.txt";
  const struct {
    int item;
    std::wstring caption, text;
  } boxes[] = {
      {0, L"Fehler", L"Datei nicht gefunden:\r" + target},
      {1, L"Brenvale", L"Bereichs\u00FC" L"berschreitung %s%n."},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.item);
    MoveTo(90, 132 + 30 * b.item);
    ASSERT_TRUE(WaitFor([&] { return HighlightedItem() == b.item; }));
    Click();
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = OpenBox()) != nullptr; }));
    EXPECT_EQ(TextOf(box, -1), b.caption);
    EXPECT_EQ(TextOf(box, 0xFFFF), b.text);
    EXPECT_EQ(TextOf(box, IDOK), L"OK");
    Key(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return OpenBox() == nullptr; }));
  }
}

TEST_F(Window, SubMenuLanguageSwitchAndExit) {
  Launch();
  // A sub-menu by the keyboard: its titled layout replaces the plain one.
  for (int i = 0; i <= toolsItem; ++i) Key(VK_DOWN);
  ASSERT_TRUE(WaitFor([&] { return HighlightedItem() == toolsItem; }));
  Key(VK_SPACE);
  EXPECT_TRUE(WaitFor([&] { return RedIn(109, 150, 30, 16) > 10 && RedIn(80, 150, 25, 16) == 0; }));
  EXPECT_EQ(ConnectorRow(), -1);  // a load ends with nothing highlighted
  // Back by the mouse, then the language switch: de.ini's menu has one item.
  MoveTo(115, 157);
  Click();
  EXPECT_TRUE(WaitFor([&] { return RedIn(80, 150, 60, 24) > 40; }));
  MoveTo(360, 127);
  Click();
  EXPECT_TRUE(WaitFor([&] { return RedIn(80, 180, 60, 24) == 0; }));
  EXPECT_GT(RedIn(80, 150, 60, 16), 15);  // "Beenden" below the one item
  // The Exit entry ends the program.
  MoveTo(90, 157);
  Click();
  DWORD code = 1;
  EXPECT_TRUE(WaitFor([&] { return Exited(&code); }));
  EXPECT_EQ(code, 0u);
}

// A reload leaves nothing highlighted, even with the pointer resting where a
// new entry comes up: the move that the system makes after windows changed
// under the pointer (on Windows the labels' own child windows, here the test's
// window) is no pointer move, and neither is one after a Tab. The pointer
// rests on "Case 1", where de.ini's Exit entry "Beenden" appears; an Enter
// after the switch must not close the window, nor must the second press of a
// double click on the language entry.
TEST_F(Window, ReloadUnderTheRestingPointerHighlightsNothing) {
  Write("de.ini",
        "[MainMenu0]\nCaption=Eins\nDescription=Eins\n[Dictionary]\nExit=Beenden\n"
        "[Languages]\nEnglish=setup.ini\nDeutsch=de.ini\n");
  struct Case {
    const char* name;
    int presses;  // on the resting place; 0: Enter
  } table[] = {{"Enter on the language entry", 0},
               {"a press while it is highlighted", 1},
               {"a double click while it is highlighted", 2}};
  const RECT exitArea{80, 150, 150, 168}, germanArea{330, 120, 384, 138};
  auto red = [&](const RECT& r) {
    return RedIn(r.left, r.top, r.right - r.left, r.bottom - r.top);
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    Launch();
    MoveTo(90, 157);
    ASSERT_TRUE(WaitFor([&] { return HighlightedItem() == 1; }));
    const int plainGerman = red(germanArea);
    // Shift+Tab twice: the first entry, then round to the last language,
    // "Deutsch". Each resizes labels under the pointer; the highlight stays
    // where the keyboard put it.
    Key(VK_TAB, true);
    WindowsChangeUnderThePointer();
    ASSERT_TRUE(WaitFor([&] { return HighlightedItem() == 0; }));
    Key(VK_TAB, true);
    WindowsChangeUnderThePointer();
    ASSERT_TRUE(WaitFor([&] { return red(germanArea) > plainGerman + 10; }));
    ASSERT_EQ(HighlightedItem(), -1);

    if (c.presses == 0) Key(VK_RETURN);
    for (int i = 0; i < c.presses; ++i) {
      Click();
      WindowsChangeUnderThePointer();
    }
    if (c.presses == 0) WindowsChangeUnderThePointer();
    // de.ini's menu: one item, "Beenden" under it at the resting place.
    ASSERT_TRUE(WaitFor([&] { return RedIn(80, 180, 60, 24) == 0 && red(exitArea) > 15; }));
    DWORD code = 0;
    ASSERT_FALSE(Exited(&code));
    EXPECT_EQ(ConnectorRow(), -1);
    EXPECT_EQ(red(germanArea), plainGerman);
    const int exitAfterLoad = red(exitArea);
    Key(VK_RETURN);
    std::this_thread::sleep_for(300ms);
    if (Exited(&code)) {
      ADD_FAILURE() << "Enter after the load closed the window";
      Stop();
      continue;
    }
    // The next key starts at the first entry, as after every load, and the
    // Exit entry is as plain as it was right after the load.
    Key(VK_DOWN);
    EXPECT_TRUE(WaitFor([&] { return HighlightedItem() == 0; }));
    const int plainExit = red(exitArea);
    EXPECT_EQ(exitAfterLoad, plainExit);
    // And the next move, even within the entry under the pointer, highlights that.
    MoveTo(93, 160);
    EXPECT_TRUE(WaitFor([&] { return red(exitArea) > plainExit + 20; }));
    EXPECT_EQ(ConnectorRow(), -1);
    Stop();
  }
}

// Copies of the exe branded by the brand command, as an author brands it
// (tests/brand/MakeBrandedExes.cpp made them on the build machine).
class BrandedWindow : public Window {
 protected:
  void Use(const std::string& name) {
    fs::copy_file(HostPath(BRENVALE_BRANDED_DIR "/" + name), folder / L"brenvale.exe",
                  fs::copy_options::overwrite_existing);
  }
  std::size_t EmptyLinkCase() const {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (cases[i].link.empty()) return i;
    }
    return cases.size();
  }
};

TEST_F(BrandedWindow, ShowsTheBrandsPictureAndTitleAndOpensItsSite) {
  namespace b = brenvale::test::branded;
  // Wine's shell hands web addresses to the first program of this list.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring recorder = [] {
    const std::string unix = BRENVALE_BRANDED_DIR "/" + std::string(b::kRecorder);
    return std::wstring(unix.begin(), unix.end());
  }();
  RegSetValueExW(key, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(recorder.c_str()),
                 static_cast<DWORD>((recorder.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  const fs::path opened = HostPath(BRENVALE_BRANDED_DIR "/opened");

  // Signed afterwards with the author's certificate, with the picture as a
  // PNG that the exe decodes (over the window colour where it is clear), and
  // as branded.
  for (const char* exe : {b::kSigned, b::kBrandedPng, b::kBranded}) {
    const bool png = exe == std::string(b::kBrandedPng);
    SCOPED_TRACE(exe);
    Use(exe);
    Launch(b::kTitle);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, b::kWidth);
    EXPECT_EQ(client.bottom, b::kHeight);
    EXPECT_EQ(TextOf(hwnd, -1), b::kTitle);  // the taskbar button's text
    // The picture pixel for pixel where no label lies: above the menu, left
    // of it, and between it and the language column.
    struct Area {
      int x, y, w, h;
    };
    for (const Area a :
         {Area{0, 0, b::kWidth, 100}, Area{0, 0, 80, b::kHeight}, Area{400, 0, 150, b::kHeight}}) {
      const std::vector<unsigned> shot = Capture(a.x, a.y, a.w, a.h);
      std::size_t wrong = 0;
      for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
          const unsigned want = png ? b::ShownAt(a.x + x, a.y + y) : b::PictureAt(a.x + x, a.y + y);
          wrong += shot[static_cast<std::size_t>(y) * a.w + x] != want ? 1 : 0;
        }
      }
      EXPECT_EQ(wrong, 0u) << "area at " << a.x << "," << a.y;
    }
    if (exe != std::string(b::kBranded)) {
      Stop();
      continue;  // the same brand as branded.exe but for what is shown above
    }
    // The application error box is captioned with the title.
    const int empty = static_cast<int>(EmptyLinkCase());
    MoveTo(90, 132 + 30 * empty);
    ASSERT_TRUE(WaitFor([&] { return HighlightedItem() == empty; }));
    Click();
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = OpenBox()) != nullptr; }));
    EXPECT_EQ(TextOf(box, -1), b::kTitle);
    Key(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return OpenBox() == nullptr; }));
    // Shape1 (from 448, 272) lies inside a picture this wide: a click opens the
    // brand's site. Wine's browser hand-off is a program start of its own, which
    // takes a minute or more where 32-bit Wine runs emulated.
    std::error_code ec;
    fs::remove(opened, ec);
    MoveTo(500, 320);
    Click();
    ASSERT_TRUE(WaitFor([&] { return fs::exists(opened); }, 240000ms));
    std::ifstream in(opened, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), b::kSite);
    Stop();
  }
}

TEST_F(BrandedWindow, ADamagedBrandGivesTheBuiltInArtwork) {
  namespace b = brenvale::test::branded;
  Launch();
  const std::vector<unsigned> builtIn = Capture(0, 0, 400, 350);
  Stop();
  for (const char* exe : b::kDamaged) {
    SCOPED_TRACE(exe);
    Use(exe);
    Launch();  // under the built-in title
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 350);
    EXPECT_TRUE(Capture(0, 0, 400, 350) == builtIn);
    Stop();
  }
}

TEST_F(Window, EscCloses) {
  Launch();
  Key(VK_ESCAPE);
  DWORD code = 1;
  EXPECT_TRUE(WaitFor([&] { return Exited(&code); }));
  EXPECT_EQ(code, 0u);
}

}  // namespace

// The real program in a temporary distribution folder, driven from outside
// with real X input, checked on the screen and by what it leaves behind.
//
// gtest before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ActivationCases.h"
#include "TempFolder.h"
#include "gui/StandIns.h"
#include "gui/XInput.h"
#include "gui/XWindows.h"

namespace brenvale::test {
namespace {

using namespace std::chrono_literals;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    display = OpenTestDisplay();
    ASSERT_NE(display, nullptr) << "these tests need an X display";
    std::filesystem::copy_file(BRENVALE_EXE, folder.path() + "brenvale");
    WriteDesktopStandIns(bin);
    folder.Write("run.sh", "#!/bin/sh\npwd > ran.tmp\necho \"$#\" >> ran.tmp\nmv ran.tmp ran\n",
                 0755);
    folder.Write("setup.ini",
                 "[MainMenu0]\nCaption=Run the tool\nLink=run.sh\nDescription=Runs a script\n"
                 "[MainMenu1]\nCaption=Broken link\nLink=no such file.doc\n"
                 "[MainMenu2]\nCaption=Tools\nLink={Tools}\n"
                 "[Tools0]\nTitle=The tools\nCaption=Back\nLink={MainMenu}\n");
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (display != nullptr) XCloseDisplay(display);
  }

  // `env`: what the program's environment has besides this one's; its PATH
  // has the stand-ins in `bin` first.
  void Launch(std::vector<std::pair<std::string, std::string>> env = {}) {
    env.emplace_back("PATH", PathWith(bin));
    pid = StartProgram(display, folder.path() + "brenvale", env, window);
    ASSERT_NE(window, 0u);
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &child);
    std::this_thread::sleep_for(200ms);  // first paint
  }
  void MoveTo(int x, int y) {
    PointerTo(display, rootX + x, rootY + y);
    std::this_thread::sleep_for(100ms);
  }
  void Click() {
    Button(display, 1, true);
    Button(display, 1, false);
    std::this_thread::sleep_for(150ms);
  }
  void Key(KeySym k) {
    KeyStroke(display, k);
    std::this_thread::sleep_for(100ms);
  }
  int RedIn(int x, int y, int w, int h) {
    int n = 0;
    for (unsigned long p : Pixels(display, window, x, y, w, h)) n += IsRed(p) ? 1 : 0;
    return n;
  }
  bool Exited(int* status) { return waitpid(pid, status, WNOHANG) == pid; }

  TempFolder folder;
  TempFolder bin;  // the desktop's programs as the launcher finds them
  Display* display = nullptr;
  pid_t pid = -1;
  Window window = 0;
  int rootX = 0, rootY = 0;
};

TEST_F(EndToEnd, MenuLinksSubMenuErrorBoxAndEscape) {
  Launch();
  // The window is the picture's size and shows the menu in entry red.
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &a));
  EXPECT_EQ(a.width, 400);
  EXPECT_EQ(a.height, 350);
  EXPECT_TRUE(WaitFor([&] { return RedIn(80, 120, 100, 25) > 50; }));

  // A link that runs a script: it runs in the program folder, with no arguments.
  MoveTo(90, 132);
  EXPECT_TRUE(WaitFor([&] { return RedIn(272, 250, 2, 50) > 90; }));  // the panel's line shows
  Click();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder.path() + "ran"); }));
  std::ifstream ran(folder.path() + "ran");
  std::stringstream text;
  text << ran.rdbuf();
  EXPECT_EQ(text.str(), folder.path().substr(0, folder.path().size() - 1) + "\n0\n");

  // A broken link: its error box appears and Enter closes it.
  MoveTo(90, 162);
  Click();
  Window box = 0;
  ASSERT_TRUE(WaitFor([&] { return (box = FindWindow(display, "Error")) != 0; }));
  XWindowAttributes boxAttrs;
  ASSERT_TRUE(XGetWindowAttributes(display, box, &boxAttrs));
  EXPECT_GT(boxAttrs.width, 150);
  PointerTo(display, boxAttrs.x + 10, boxAttrs.y + 10);  // keys go where the pointer is
  std::this_thread::sleep_for(100ms);
  Key(XK_Return);
  EXPECT_TRUE(WaitFor([&] { return FindWindow(display, "Error") == 0; }));

  // A sub-menu reached by the keyboard: the titled layout replaces the plain one.
  MoveTo(20, 330);
  Key(XK_Down);
  Key(XK_Down);
  Key(XK_Down);
  Key(XK_Return);
  // "Back", bold, at 109, 150, and nothing at the plain layout's left any more.
  EXPECT_TRUE(WaitFor([&] { return RedIn(109, 150, 30, 16) > 10 && RedIn(80, 150, 25, 16) == 0; }));
  EXPECT_GT(RedIn(80, 120, 60, 25), 30);  // the title

  // Esc ends the program.
  Key(XK_Escape);
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return Exited(&status); }));
  pid = -1;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(EndToEnd, LinuxLinkOpensAScriptThroughTheDesktopsTerminal) {
  // Windows would open setup.exe; this launcher opens the LinuxLink, a shell
  // script, and starts it in the terminal that xdg-terminal-exec stands for.
  folder.Write("tools/install me.sh",
               "#!/bin/sh\n{ pwd; echo \"$#\"; } > ran.tmp\nmv ran.tmp ran\n", 0755);
  folder.Write("setup.ini",
               "[MainMenu0]\nCaption=Install\nLink=setup.exe\nLinuxLink=tools/install me.sh\n");
  bin.Write("xdg-terminal-exec",
            "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd; } > \"" +
                bin.path() + "args.tmp\"\nmv \"" + bin.path() + "args.tmp\" \"" + bin.path() +
                "args\"\nexec \"$@\"\n",
            0755);
  Launch();
  MoveTo(90, 132);
  Click();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(bin.path() + "args"); }));
  std::ifstream args(bin.path() + "args");
  std::vector<std::string> lines;
  for (std::string line; std::getline(args, line);) lines.push_back(line);
  const std::string here = folder.path().substr(0, folder.path().size() - 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), here);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), folder.path() + "tools/install me.sh"), 1);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder.path() + "ran"); }));
  std::ifstream ran(folder.path() + "ran");
  std::stringstream text;
  text << ran.rdbuf();
  EXPECT_EQ(text.str(), here + "\n0\n");
  EXPECT_EQ(FindWindow(display, "Error"), 0u);  // nothing failed
}

// A medium whose files have no exec bit, as a FAT stick is mounted, started
// as the desktop runs autorun.sh: its shell script runs, through the
// terminal, as "/bin/sh SCRIPT", and its program through its loader.
TEST_F(EndToEnd, OnAMediumWithoutExecBitsItsScriptAndProgramRun) {
  std::ifstream autorunFile(BRENVALE_SOURCE_DIR "/examples/demo/autorun.sh");
  std::stringstream autorun;
  autorun << autorunFile.rdbuf();
  ASSERT_FALSE(autorun.str().empty());
  folder.Write("autorun.sh", autorun.str());
  folder.Write("tools/install.sh",
               "#!/bin/sh\n{ pwd; echo \"$0 $#\"; } > ran.tmp\nmv ran.tmp ran\n");
  std::filesystem::copy_file(RECORDING_PROGRAM, folder.path() + "tools/setup");
  folder.Write("setup.ini",
               "[MainMenu0]\nCaption=Install\nLink=tools\\install.sh\n"
               "[MainMenu1]\nCaption=Set up\nLink=tools\\setup\n");
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder.path())) {
    chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
  }
  bin.Write("xdg-terminal-exec",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + bin.path() +
                "args.tmp\"\nmv \"" + bin.path() + "args.tmp\" \"" + bin.path() +
                "args\"\nexec \"$@\"\n",
            0755);
  pid = fork();
  if (pid == 0) {
    setenv("PATH", PathWith(bin).c_str(), 1);
    if (chdir("/") != 0) _exit(126);
    const std::string script = folder.path() + "autorun.sh";
    execl("/bin/sh", "sh", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(display, "Brenvale")) != 0; }));
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
  std::this_thread::sleep_for(200ms);
  const std::string here = folder.path().substr(0, folder.path().size() - 1);

  MoveTo(90, 132);
  Click();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder.path() + "ran"); }));
  std::ifstream ran(folder.path() + "ran");
  std::stringstream text;
  text << ran.rdbuf();
  EXPECT_EQ(text.str(), here + "\n" + folder.path() + "tools/install.sh 0\n");
  std::ifstream argsFile(bin.path() + "args");
  std::vector<std::string> args;
  for (std::string line; std::getline(argsFile, line);) args.push_back(line);
  ASSERT_GE(args.size(), 2u);
  EXPECT_EQ(args[args.size() - 2], "/bin/sh");  // the terminal ran it
  EXPECT_EQ(args.back(), folder.path() + "tools/install.sh");

  MoveTo(90, 162);
  Click();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder.path() + "program-ran"); }));
  std::ifstream programRan(folder.path() + "program-ran");
  std::stringstream recorded;
  recorded << programRan.rdbuf();
  EXPECT_EQ(recorded.str(), here + "\n1\n" + folder.path() + "tools/setup\n");
  EXPECT_EQ(FindWindow(display, "Error"), 0u);  // nothing failed
}

// Hover one entry, jump straight to another and press at once, as a quick
// hand or a touch screen does: the move and the press reach the launcher
// together, and the press must open the entry it was made on, every time.
// BRENVALE_JUMP_TRIES and BRENVALE_JUMP_MS ("20-80": the pause between the
// hover and the jump, in ms) set the measure; scripts/measure-jump-press.sh
// gives the figures.
TEST_F(EndToEnd, AQuickJumpAndPressOpensTheEntryUnderThePointer) {
  constexpr int kEntries = 4;
  std::string ini;
  for (int i = 0; i < kEntries; ++i) {
    const std::string n = std::to_string(i);
    ini += "[MainMenu" + n + "]\nCaption=Entry " + n + "\nLink=doc" + n + ".txt\n";
    folder.Write("doc" + n + ".txt", "a document\n");
  }
  folder.Write("setup.ini", ini);
  // The fixture's opener, which records what it was handed.
  bin.Write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$OPENED\"\n", 0755);
  const std::string opened = bin.path() + "opened";
  Launch({{"OPENED", opened}});
  auto lines = [&] {
    std::vector<std::string> out;
    std::ifstream in(opened);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const char* triesVar = getenv("BRENVALE_JUMP_TRIES");
  const int tries = triesVar != nullptr ? std::max(1, std::atoi(triesVar)) : 40;
  int shortest = 20, longest = 110;
  if (const char* ms = getenv("BRENVALE_JUMP_MS")) std::sscanf(ms, "%d-%d", &shortest, &longest);
  longest = std::max(longest, shortest);
  // The entries' middles: the plain layout puts them 30 pixels apart from 120.
  auto entryY = [](int i) { return 132 + 30 * i; };
  int wrong = 0;
  for (int t = 0; t < tries; ++t) {
    const int from = t % kEntries;
    const int to = (from + 1 + (t / kEntries) % (kEntries - 1)) % kEntries;
    const int pause = shortest + (longest - shortest) * t / std::max(1, tries - 1);
    PointerTo(display, rootX + 95, rootY + entryY(from));
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    // The jump and the press go out together.
    XTestFakeMotionEvent(display, -1, rootX + 95, rootY + entryY(to), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    std::vector<std::string> got;
    WaitFor([&] { return !(got = lines()).empty(); });
    const std::string want = folder.path() + "doc" + std::to_string(to) + ".txt";
    if (got.size() != 1 || got[0] != want) {
      ++wrong;
      ADD_FAILURE() << "try " << t << ": from entry " << from << " to " << to << " after " << pause
                    << " ms opened " << (got.empty() ? "nothing" : got[0]);
    }
    // The next try's record starts empty.
    std::filesystem::remove(opened);
  }
  std::printf("jump and press, %d-%d ms: %d of %d opened the wrong entry or none\n", shortest,
              longest, wrong, tries);
}

TEST_F(EndToEnd, ActivationCasesOfTheSharedTable) {
  const std::vector<ActivationCase> cases =
      ReadActivationCases(BRENVALE_SOURCE_DIR "/tests/activation-cases.txt");
  ASSERT_FALSE(cases.empty());
  // One menu item a case, in table order.
  std::string ini;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ActivationCase& c = cases[i];
    ini += "[MainMenu" + std::to_string(i) + "]\nCaption=Case " + std::to_string(i) + "\n";
    if (!c.link.empty()) ini += "Link=" + c.link + "\n";
    // What looks like a program here: an ELF header, marked executable.
    if (c.holds == "damaged-program") {
      folder.Write(c.link,
                   "\x7f"
                   "ELF\x02\x01\x01 is not a program",
                   0755);
    }
    if (c.holds == "document") folder.Write(c.link, std::string("\x01\x02\x03\x04", 4));
  }
  folder.Write("setup.ini", ini);
  // The desktop's opener as it answers for a type that no program opens.
  bin.Write("xdg-open",
            "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n",
            0755);
  Launch();

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ActivationCase& c = cases[i];
    SCOPED_TRACE("link \"" + c.link + "\"");
    MoveTo(90, 132 + 30 * static_cast<int>(i));
    Click();
    Window box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = FindWindow(display, c.caption, window)) != 0; }));
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(display, box, &owner));
    EXPECT_EQ(owner, window);
    // The box's text, as Ctrl+C copies it: its carriage returns break lines.
    std::string text = c.BoxText(folder.path());
    for (char& ch : text) ch = ch == '\r' ? '\n' : ch;
    const std::string rule = "---------------------------\n";
    const std::string copied = rule + c.caption + "\n" + rule + text + "\n" + rule + "OK\n" + rule;
    XWindowAttributes boxAttrs;
    ASSERT_TRUE(XGetWindowAttributes(display, box, &boxAttrs));
    Window child;
    int bx = 0, by = 0;
    XTranslateCoordinates(display, box, DefaultRootWindow(display), 0, 0, &bx, &by, &child);
    PointerTo(display, bx + 10, by + 10);  // keys go where the pointer is
    std::this_thread::sleep_for(100ms);
    std::string got;
    WaitFor([&] {
      KeyStroke(display, XK_c, {XK_Control_L});
      return (got = ClipboardText(display, 500ms)) == copied;
    });
    EXPECT_EQ(got, copied);
    // Enter closes the first box, Esc the next; the menu goes on.
    Key(i % 2 == 0 ? XK_Return : XK_Escape);
    EXPECT_TRUE(WaitFor([&] { return FindWindow(display, c.caption, window) == 0; }));
  }
  int status = 0;
  EXPECT_FALSE(Exited(&status));
}

// On a desktop that sets Xft.dpi the whole window scales by dpi / 96: the
// same menu, larger, found by the pointer where it shows.
TEST_F(EndToEnd, ScaledDesktopScalesTheWholeWindow) {
  struct Case {
    int dpi;
    int width, height;  // the window's
  } cases[] = {{96, 400, 350}, {120, 500, 438}, {144, 600, 525}, {192, 800, 700}};
  int boxWidthUnscaled = 0;
  for (const Case& c : cases) {
    const double scale = c.dpi / 96.0;
    auto S = [scale](int picture) { return static_cast<int>(std::lround(picture * scale)); };
    {
      DesktopDpi dpi(display, c.dpi);
      Launch();
    }
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &a));
    EXPECT_EQ(a.width, c.width) << c.dpi;
    EXPECT_EQ(a.height, c.height) << c.dpi;
    // The first entry's text at its scaled place.
    EXPECT_TRUE(WaitFor([&] { return RedIn(S(80), S(120), S(100), S(25)) > 50 * scale * scale; }))
        << c.dpi;
    // Hovered where it shows: the panel's line appears below the description box.
    MoveTo(S(90), S(132));
    EXPECT_TRUE(WaitFor([&] {
      return RedIn(S(272), S(250), S(2), S(50)) >= S(2) * S(50) * 9 / 10;
    })) << c.dpi;
    // The broken link's error box, scaled as the window.
    MoveTo(S(90), S(162));
    Click();
    Window box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = FindWindow(display, "Error")) != 0; })) << c.dpi;
    XWindowAttributes boxAttrs;
    ASSERT_TRUE(XGetWindowAttributes(display, box, &boxAttrs));
    if (c.dpi == 96) boxWidthUnscaled = boxAttrs.width;
    EXPECT_NEAR(boxAttrs.width, boxWidthUnscaled * scale, 0.04 * boxWidthUnscaled * scale + 4)
        << c.dpi;
    PointerTo(display, boxAttrs.x + 10, boxAttrs.y + 10);  // keys go where the pointer is
    std::this_thread::sleep_for(100ms);
    Key(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return FindWindow(display, "Error") == 0; })) << c.dpi;
    // The Exit entry, at 80, 210 in the picture, pressed where it shows.
    MoveTo(S(85), S(216));
    Click();
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return Exited(&status); })) << c.dpi;
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.dpi;
    WaitFor([&] { return FindWindow(display, "Brenvale") == 0; });
  }
}

// The launcher names an empty compose table while it opens the display: the
// programs it starts still get the desktop's own, or none where it has none.
TEST_F(EndToEnd, ProgramsItStartsSeeTheDesktopsComposeTable) {
  folder.Write("run.sh", "#!/bin/sh\necho \"${XCOMPOSEFILE-unset}\" > ran.tmp\nmv ran.tmp ran\n",
               0755);
  const char* had = getenv("XCOMPOSEFILE");
  const std::string saved = had != nullptr ? had : "";
  unsetenv("XCOMPOSEFILE");
  const std::string own = folder.path() + "own.compose";
  for (const std::string& want : {own, std::string("unset")}) {
    SCOPED_TRACE(want);
    std::filesystem::remove(folder.path() + "ran");
    if (want == own) {
      Launch({{"XCOMPOSEFILE", own}});
    } else {
      Launch();
    }
    MoveTo(90, 132);
    Click();
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder.path() + "ran"); }));
    std::ifstream ran(folder.path() + "ran");
    std::string line;
    std::getline(ran, line);
    EXPECT_EQ(line, want);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    WaitFor([&] { return FindWindow(display, "Brenvale") == 0; });
  }
  if (had != nullptr) setenv("XCOMPOSEFILE", saved.c_str(), 1);
}

TEST_F(EndToEnd, WithoutADisplayItSaysSoAndFails) {
  const std::string exe = folder.path() + "brenvale";
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY '" + exe + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512] = {};
  const std::size_t n = fread(buf, 1, sizeof buf - 1, p);
  const int status = pclose(p);
  EXPECT_NE(std::string(buf, n).find("display"), std::string::npos) << buf;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
}

TEST_F(EndToEnd, LooksTheSameOnADesktopWithoutItsFaces) {
  // Captions, bold entries and a description, all in the built-in faces.
  folder.Write("setup.ini",
               "[MainMenu0]\nCaption=Read me first\nLink=x\nDescription=What is on this disc, "
               "and how to install it from here.\n[MainMenu1]\nCaption=Install\n"
               "Link={Sub}\n[Sub0]\nTitle=Bold entries\nCaption=Release notes\nLink=y\n"
               "[Languages]\nEnglish=setup.ini\nFran\xC3\xA7"
               "ais=fr.ini\n");
  auto shoot = [&](const char* fontconfigFile, bool subMenu) {
    if (fontconfigFile != nullptr) {
      Launch({{"FONTCONFIG_FILE", fontconfigFile}});
    } else {
      Launch();
    }
    MoveTo(90, 132);  // the first entry: underlined, with its description
    std::this_thread::sleep_for(300ms);
    if (subMenu) {
      MoveTo(90, 162);
      Click();
      MoveTo(20, 330);
      std::this_thread::sleep_for(300ms);
    }
    auto pixels = Pixels(display, window, 0, 0, 400, 350);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    WaitFor([&] { return FindWindow(display, "Brenvale") == 0; });
    return pixels;
  };
  // A desktop with DejaVu alone: no Liberation, no Tahoma.
  TempFolder fonts;
  fonts.Write("fonts.conf",
              "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
              "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n  <cachedir>" +
                  fonts.path() + "cache</cachedir>\n</fontconfig>\n");
  const std::string conf = fonts.path() + "fonts.conf";
  for (bool subMenu : {false, true}) {
    const auto here = shoot(nullptr, subMenu);
    const auto dejaVuOnly = shoot(conf.c_str(), subMenu);
    ASSERT_EQ(here.size(), 400u * 350u);
    int differing = 0;
    for (std::size_t i = 0; i < here.size(); ++i) differing += here[i] != dejaVuOnly[i];
    EXPECT_EQ(differing, 0) << (subMenu ? "sub-menu" : "main menu");
  }
}

}  // namespace
}  // namespace brenvale::test

// brenvale-check --preview against the real launcher: the preview of the
// main menu equals, pixel for pixel, the launcher's window on the same folder.
//
// gtest before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "brand/Brand.h"
#include "brand/HandMadePe.h"
#include "brand/PeResourceTree.h"
#include "gui/PngPixels.h"
#include "gui/XInput.h"
#include "gui/XWindows.h"

namespace brenvale::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The launcher `exe` started with the pointer away from its window, so that
// nothing is highlighted: its window's pixels after the first paint, empty
// when no window came. The launcher has ended when this returns.
std::vector<unsigned long> LauncherPixels(Display* display, const std::string& exe, int w, int h) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  PointerTo(display, 0, 0);
  Window window = 0;
  std::vector<unsigned long> screen;
  if (WaitFor([&] { return (window = FindWindow(display, "Brenvale")) != 0; })) {
    std::this_thread::sleep_for(400ms);  // first paint
    screen = Pixels(display, window, 0, 0, w, h);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  WaitFor([&] { return FindWindow(display, "Brenvale") == 0; });
  return screen;
}

TEST(Preview, TheMainMenuEqualsTheLaunchersWindow) {
  Display* display = OpenTestDisplay();
  ASSERT_NE(display, nullptr) << "this test needs an X display";
  TempFolder folder, previews;
  fs::copy(BRENVALE_SOURCE_DIR "/examples/demo", folder.path(), fs::copy_options::recursive);
  fs::copy_file(BRENVALE_EXE, folder.path() + "brenvale", fs::copy_options::overwrite_existing);
  const std::string cmd = std::string("'") + BRENVALE_CHECK_EXE + "' --preview '" +
                          previews.path() + "' '" + folder.path() + "' >/dev/null";
  // Findings (this folder has no brenvale.exe) are status 1 and stop nothing.
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) <= 1) << rc;
  int pw = 0, ph = 0;
  const auto preview = ReadPng(previews.path() + "menu-1.png", pw, ph);
  ASSERT_EQ(pw, 400);
  ASSERT_EQ(ph, 350);

  const auto screen = LauncherPixels(display, folder.path() + "brenvale", pw, ph);
  ASSERT_FALSE(screen.empty()) << "no launcher window";
  XCloseDisplay(display);

  ASSERT_EQ(screen.size(), preview.size());
  int differing = 0;
  for (std::size_t i = 0; i < screen.size(); ++i) differing += screen[i] != preview[i];
  EXPECT_EQ(differing, 0);
}

// What a command prints, and its exit status.
std::string Output(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  status = pclose(p);
  return out;
}

// --scale S: the main menu as the launcher shows it on a desktop of that
// scale (Xft.dpi = 96 S), pixel for pixel; the findings stay those of scale 1
// whatever the scale asked for or the desktop's own.
TEST(Preview, AtAScaleEqualsTheLaunchersWindowOnADesktopOfThatScale) {
  Display* display = OpenTestDisplay();
  ASSERT_NE(display, nullptr) << "this test needs an X display";
  TempFolder folder;
  fs::copy(BRENVALE_SOURCE_DIR "/examples/demo", folder.path(), fs::copy_options::recursive);
  fs::copy_file(BRENVALE_EXE, folder.path() + "brenvale", fs::copy_options::overwrite_existing);
  const std::string check = std::string("'") + BRENVALE_CHECK_EXE + "' ";
  int status = -1;
  const std::string findings = Output(check + "'" + folder.path() + "'", status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
  struct Case {
    const char* scale;
    int dpi;
    int width, height;
  } cases[] = {{"1.25", 120, 500, 438}, {"1.5", 144, 600, 525}, {"2", 192, 800, 700}};
  for (const Case& c : cases) {
    TempFolder previews;
    std::vector<unsigned long> screen;
    std::string findingsHere, findingsScaled;
    {
      DesktopDpi dpi(display, c.dpi);
      findingsHere = Output(check + "'" + folder.path() + "'", status);
      findingsScaled = Output(check + "--preview '" + previews.path() + "' --scale " + c.scale +
                                  " '" + folder.path() + "'",
                              status);
      screen = LauncherPixels(display, folder.path() + "brenvale", c.width, c.height);
      ASSERT_FALSE(screen.empty()) << "no launcher window at " << c.dpi;
    }
    EXPECT_EQ(findingsHere, findings) << c.dpi;
    EXPECT_EQ(findingsScaled, findings) << c.scale;
    int pw = 0, ph = 0;
    const auto preview = ReadPng(previews.path() + "menu-1.png", pw, ph);
    EXPECT_EQ(pw, c.width) << c.scale;
    EXPECT_EQ(ph, c.height) << c.scale;
    ASSERT_EQ(screen.size(), preview.size()) << c.scale;
    int differing = 0;
    for (std::size_t i = 0; i < screen.size(); ++i) differing += screen[i] != preview[i];
    EXPECT_EQ(differing, 0) << c.scale;
  }
  // A scale that is no number is refused.
  Output(check + "--preview /nonexistent --scale 2x '" + folder.path() + "' 2>/dev/null", status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
  XCloseDisplay(display);
}

// An exe branded alone with a picture of another size: the check measures
// its window as well, and the previews draw each menu in it beside the
// Linux launcher's window.
TEST(Preview, TheWindowsLaunchersWindowBesideTheLinuxOne) {
  Display* display = OpenTestDisplay();
  ASSERT_NE(display, nullptr) << "this test needs an X display";
  XCloseDisplay(display);
  TempFolder folder, previews;
  fs::copy(BRENVALE_SOURCE_DIR "/examples/demo", folder.path(), fs::copy_options::recursive);
  fs::copy_file(BRENVALE_EXE, folder.path() + "brenvale", fs::copy_options::overwrite_existing);
  // The exe's brand as the brand command writes it: a resource of the block's bytes.
  Brand brand;
  const std::string png = ReadFile(BRENVALE_SOURCE_DIR "/tests/checker/layout-500x380.png");
  brand.picture.assign(png.begin(), png.end());
  brand.title = "Quillmark Setup";
  std::string error;
  const auto tree = pe::BuildTree({{pe::ResourceKey::Id(pe::kRtRcData), pe::ResourceKey::Id(102),
                                    0x409, 0, EncodeBrand(brand)}},
                                  handmade::kSectionAlignment, error);
  ASSERT_TRUE(tree) << error;
  const handmade::Bytes exe = handmade::MakeImage({false, {{".rsrc", *tree}}, {}});
  std::ofstream(folder.path() + "brenvale.exe", std::ios::binary)
      .write(reinterpret_cast<const char*>(exe.data()), static_cast<std::streamsize>(exe.size()));

  int status = -1;
  const std::string check = std::string("'") + BRENVALE_CHECK_EXE + "' ";
  const std::string findings = Output(check + "'" + folder.path() + "'", status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(findings.find("brenvale.exe: warning: carries another brand than brenvale: its "
                          "picture is 500 by 380, brenvale's 400 by 350, and its title is "
                          "\xE2\x80\x9CQuillmark Setup\xE2\x80\x9D"),
            std::string::npos)
      << findings;
  EXPECT_NE(findings.find("brenvale.exe: warning: in brenvale.exe's 500 by 380 window (the "
                          "Windows launcher's picture): the 500 by 380 picture cuts off the "
                          "hotspots"),
            std::string::npos)
      << findings;
  Output(check + "--preview '" + previews.path() + "' '" + folder.path() + "'", status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  int w = 0, h = 0;
  ReadPng(previews.path() + "menu-1.png", w, h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 350);
  ReadPng(previews.path() + "menu-1-windows.png", w, h);
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 380);
  const std::string index = ReadFile(previews.path() + "index.html");
  EXPECT_NE(index.find("<img src=\"menu-1-windows.png\" alt=\"\"></a><figcaption>the menu in "
                       "brenvale.exe's window (Windows)"),
            std::string::npos);
  // From the same layout rules: the Linux launcher with that brand shows the same pixels.
  TempFolder same, samePreviews;
  fs::copy(BRENVALE_SOURCE_DIR "/examples/demo", same.path(), fs::copy_options::recursive);
  const std::vector<unsigned char> block = EncodeBrand(brand);
  std::ofstream(same.path() + "brenvale", std::ios::binary)
      << ReadFile(BRENVALE_EXE) << std::string(block.begin(), block.end());
  Output(check + "--preview '" + samePreviews.path() + "' '" + same.path() + "'", status);
  int sw = 0, sh = 0;
  const auto branded = ReadPng(samePreviews.path() + "menu-1.png", sw, sh);
  const auto windows = ReadPng(previews.path() + "menu-1-windows.png", w, h);
  ASSERT_EQ(sw, 500);
  ASSERT_FALSE(windows.empty());
  EXPECT_TRUE(branded == windows) << "the Windows window's preview differs from the same brand's";
}

}  // namespace
}  // namespace brenvale::test

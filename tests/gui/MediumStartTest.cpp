// The real launcher on a medium as recipients' desktops mount it: with its
// exec bit, without it as on a FAT stick (0644), and as on a disc without Rock
// Ridge (0400 files, 0500 folders), started by the real autorun.sh from
// another working directory or directly. Each time the window shows (the
// branded one with its own picture) and a relative link opens from the
// medium's folder, so the loader's start finds the same folder and brand.
//
// gtest before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "brand/Artwork.h"
#include "gui/XInput.h"
#include "gui/XWindows.h"

namespace brenvale::test {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kBrandColour = 0x1E8C5A;
constexpr int kBrandWidth = 520, kBrandHeight = 380;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MediumStart : public ::testing::Test {
 protected:
  void SetUp() override {
    display = OpenTestDisplay();
    ASSERT_NE(display, nullptr) << "these tests need an X display";
    // The desktop opener as the launcher finds it on PATH: it notes what it was given.
    bin.Write("xdg-open", kRecordingOpener, 0755);
    // A picture of one colour, in a size other than the built-in one's.
    Image img;
    img.width = kBrandWidth, img.height = kBrandHeight, img.depth = 3;
    for (int i = 0; i < kBrandWidth * kBrandHeight; ++i) {
      img.pixels.insert(img.pixels.end(), {static_cast<unsigned char>(kBrandColour >> 16),
                                           static_cast<unsigned char>(kBrandColour >> 8),
                                           static_cast<unsigned char>(kBrandColour)});
    }
    const unsigned char black[3] = {0, 0, 0};
    const std::vector<unsigned char> bmp = EncodeBmp24(img, black);
    picture = bin.Write("back.bmp", std::string(bmp.begin(), bmp.end()));
    branded = bin.path() + "branded";
    const std::string cmd = std::string("'") + BRENVALE_BRAND_EXE + "' --picture '" + picture +
                            "' '" BRENVALE_EXE "' '" + branded + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void TearDown() override {
    Stop();
    if (display != nullptr) XCloseDisplay(display);
  }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    WaitFor([&] { return FindWindow(display, "Brenvale") == 0; });
  }

  TempFolder bin;
  std::string picture, branded;
  Display* display = nullptr;
  pid_t pid = -1;
};

TEST_F(MediumStart, WithAndWithoutItsExecBit) {
  struct Case {
    const char* name;
    unsigned mode;  // of every file on the medium; folders get the same bits plus search
    bool branded;
    bool byAutorun;  // else started directly, as a file manager does with the bit
  } cases[] = {
      {"started directly", 0755, false, false},
      {"by autorun.sh, with the bit", 0755, false, true},
      {"by autorun.sh, as on a FAT stick", 0644, false, true},
      {"by autorun.sh, as on a disc without Rock Ridge", 0400, false, true},
      {"branded, started directly", 0755, true, false},
      {"branded, by autorun.sh, as on a FAT stick", 0644, true, true},
      {"branded, by autorun.sh, as on a disc without Rock Ridge", 0400, true, true},
  };
  const std::string autorun = ReadAll(BRENVALE_SOURCE_DIR "/examples/demo/autorun.sh");
  ASSERT_FALSE(autorun.empty());
  const std::string opened = bin.path() + "opened";
  std::vector<unsigned long> plainShot;
  PointerTo(display, 0, 0);  // away from where the windows show, so nothing is highlighted
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The medium one folder down, so that the temporary folder's end can undo its modes.
    TempFolder dir;
    dir.Write("medium/setup.ini", "[MainMenu0]\nCaption=Read me\nLink=docs\\readme.txt\n", c.mode);
    dir.Write("medium/docs/readme.txt", "read me\n", c.mode);
    dir.Write("medium/autorun.sh", autorun, c.mode);
    const std::string medium = dir.path() + "medium/";
    fs::copy_file(c.branded ? branded : std::string(BRENVALE_EXE), medium + "brenvale");
    chmod((medium + "brenvale").c_str(), c.mode);
    const unsigned folders = c.mode | ((c.mode & 0444) >> 2);  // r-- gives r-x
    chmod((medium + "docs").c_str(), folders);
    chmod(medium.c_str(), folders);
    fs::remove(opened);

    pid = fork();
    if (pid == 0) {
      setenv("PATH", (bin.path() + ":" + std::getenv("PATH")).c_str(), 1);
      setenv("OPENED", opened.c_str(), 1);
      if (chdir("/") != 0) _exit(126);
      const std::string exe = medium + (c.byAutorun ? "autorun.sh" : "brenvale");
      if (c.byAutorun) {
        execl("/bin/sh", "sh", exe.c_str(), static_cast<char*>(nullptr));
      } else {
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    Window window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(display, "Brenvale")) != 0; }));
    std::this_thread::sleep_for(300ms);  // first paint
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &a));
    if (c.branded) {
      EXPECT_EQ(a.width, kBrandWidth);
      EXPECT_EQ(a.height, kBrandHeight);
      EXPECT_EQ(PixelAt(display, window, 10, 10), kBrandColour);
      EXPECT_EQ(PixelAt(display, window, kBrandWidth - 10, kBrandHeight - 10), kBrandColour);
    } else {
      EXPECT_EQ(a.width, 400);
      EXPECT_EQ(a.height, 350);
      // The built-in picture and the same menu, however the launcher was started.
      const auto shot = Pixels(display, window, 0, 0, 400, 350);
      if (plainShot.empty()) plainShot = shot;
      EXPECT_TRUE(shot == plainShot);
    }

    // The entry's relative link opens from the medium's folder.
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &child);
    PointerTo(display, rootX + 90, rootY + 132);
    std::this_thread::sleep_for(150ms);
    Button(display, 1, true);
    Button(display, 1, false);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(opened); }));
    EXPECT_EQ(ReadAll(opened), medium + "docs/readme.txt");
    // Away from the entry again, so that the next window shows nothing highlighted.
    PointerTo(display, 0, 0);
    Stop();
  }
}

}  // namespace
}  // namespace brenvale::test

// The disc image of a demo medium, mounted as a recipient's Linux mounts it
// (FUSE here, as this machine's kernel has no iso9660 driver): the launcher
// starts from the mount straight away, its exec bit kept by Rock Ridge, shows
// its window, and opens a document of the medium by its relative link.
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
#include <string>

#include "TempFolder.h"
#include "gui/XInput.h"
#include "gui/XWindows.h"
#include "image/ImageTools.h"

namespace brenvale::test {
namespace {

namespace fs = std::filesystem;

class MountedImage : public ::testing::Test {
 protected:
  void SetUp() override {
    display = OpenTestDisplay();
    ASSERT_NE(display, nullptr) << "these tests need an X display";
    bin.Write("xdg-open", kRecordingOpener, 0755);
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (mounted) {
      // Lazily if something still holds it, so that the folder can go.
      if (RunProgram({FUSERMOUNT, "-u", mountPoint}, t.path()).status != 0) {
        RunProgram({FUSERMOUNT, "-u", "-z", mountPoint}, t.path());
      }
    }
    if (display != nullptr) XCloseDisplay(display);
  }

  TempFolder t, bin;
  std::string mountPoint;
  bool mounted = false;
  Display* display = nullptr;
  pid_t pid = -1;
};

TEST_F(MountedImage, LauncherStartsFromTheMountAndOpensADocumentOnIt) {
  // The demo medium with the launcher, as an author makes it.
  const std::string medium = t.path() + "medium";
  fs::copy(BRENVALE_SOURCE_DIR "/examples/demo", medium,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::copy_file(BRENVALE_EXE, medium + "/brenvale");
  fs::permissions(medium + "/brenvale", fs::perms(0755));
  // Both Linux launchers are executable on the disc (a copy stands for the ARM
  // one), also one that lost its bit on the way, as a FAT copy or a signing tool leaves it.
  fs::copy_file(BRENVALE_EXE, medium + "/brenvale-arm64");
  fs::permissions(medium + "/brenvale-arm64", fs::perms(0644));
  const std::string image = t.path() + "demo.iso";
  const Ran made = RunProgram({BRENVALE_IMAGE_EXE, medium, image}, t.path());
  ASSERT_EQ(made.status, 0) << made.err;

  // No skipping: without FUSE the image is not tried as recipients use it.
  ASSERT_TRUE(fs::exists("/dev/fuse"))
      << "no /dev/fuse: this machine cannot mount the image with FUSE (load the fuse module; a "
         "container needs the device passed in, e.g. docker run --device /dev/fuse)";
  ASSERT_TRUE(fs::exists(FUSEISO)) << "fuseiso is not installed (scripts/install-deps.sh)";
  mountPoint = t.MakeDir("mnt");
  const Ran mount = RunProgram({FUSEISO, image, mountPoint}, t.path());
  ASSERT_EQ(mount.status, 0) << "fuseiso cannot mount the image: " << mount.err;
  mounted = true;
  ASSERT_TRUE(WaitFor([&] { return fs::exists(mountPoint + "/setup.ini"); }))
      << "the mount shows no setup.ini";

  struct stat st {};
  ASSERT_EQ(stat((mountPoint + "/brenvale").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0555u);
  ASSERT_EQ(stat((mountPoint + "/brenvale-arm64").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0555u);
  ASSERT_EQ(stat((mountPoint + "/tools/about.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0555u);
  ASSERT_EQ(stat((mountPoint + "/Readme.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // The checker on the mounted disc finds every exec bit where it was.
  const Ran check = RunProgram({BRENVALE_CHECK_EXE, "--no-display", mountPoint}, t.path());
  EXPECT_TRUE(check.status == 0 || check.status == 1) << check.err;
  EXPECT_EQ(check.out.find("exec bit"), std::string::npos) << check.out;

  // Started directly, as a file manager starts it on a click.
  const std::string opened = bin.path() + "opened";
  PointerTo(display, 0, 0);
  Window window = 0;
  pid =
      StartProgram(display, mountPoint + "/brenvale",
                   {{"PATH", bin.path() + ":" + std::getenv("PATH")}, {"OPENED", opened}}, window);
  ASSERT_GT(pid, 0);
  ASSERT_NE(window, 0u) << "no window from the launcher on the mounted image";
  std::this_thread::sleep_for(300ms);  // first paint
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(display, window, &a));
  EXPECT_EQ(a.width, 400);
  EXPECT_EQ(a.height, 350);

  // The demo's first entry, "Read me", links to Readme.txt beside the launcher.
  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
  PointerTo(display, rootX + 90, rootY + 132);
  std::this_thread::sleep_for(150ms);
  Button(display, 1, true);
  Button(display, 1, false);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(opened); }));
  EXPECT_EQ(ReadFile(opened), mountPoint + "/Readme.txt");
  EXPECT_EQ(ReadFile(ReadFile(opened)), ReadFile(medium + "/Readme.txt"));
  PointerTo(display, 0, 0);
}

}  // namespace
}  // namespace brenvale::test

// Soak: 10,000 random pointer moves, presses and keys on the real window,
// over the demo folder and over a 500-item menu, with the desktop opener's
// programs replaced by harmless stand-ins. Afterwards the window still
// answers, and resident memory grew by less than 1 MB after the first 1,000.
//
// gtest before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "TempFolder.h"
#include "gui/XInput.h"
#include "menu/Link.h"
#include "platform/posix/DesktopOpener.h"
#include "platform/posix/SetupFiles.h"
#include "ui/fltk/Faces.h"
#include "ui/fltk/FltkForm.h"
#include "ui/fltk/MessageBox.h"

namespace brenvale::test {
namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Closes any message box the soak opens, from inside the box's own loop.
void CloseBoxes(void*) {
  if (Fl_Window* box = OpenMessageBox()) box->hide();
  Fl::repeat_timeout(0.02, CloseBoxes);
}

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenDisplay());
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    bin.Write("xdg-open", "#!/bin/sh\nexit 0\n", 0755);
    // Scripts start in the desktop's terminal: the first one looked for,
    // running the command at once, as one that works does; one that never ran
    // it would leave the launcher trying the next for seconds after each.
    bin.Write("xdg-terminal-exec", "#!/bin/sh\nexec \"$@\"\n", 0755);
    setenv("PATH", (bin.path() + ":" + oldPath_).c_str(), 1);
    Fl::add_timeout(0.02, CloseBoxes);
  }
  void TearDown() override {
    Fl::remove_timeout(CloseBoxes);
    form.reset();
    surface.reset();
    setenv("PATH", oldPath_.c_str(), 1);
  }

  void Start() {
    surface = std::make_unique<FltkForm>(BuiltInArtwork(""));
    // The desktop's font configuration is loaded once, at the first box:
    // loaded here, so that the growth measured below is only what repeats.
    UseDesktopFaces();
    form = std::make_unique<TMainForm>(*surface, shell, setupFiles, folder.path(),
                                       "https://example.org/", std::string(kLinuxLinkKey));
    surface->Attach(form.get());
    form->Dispatch([this] { form->FormCreate(); });
    PointerTo(fl_display, 0, 0);
    surface->Show();
    Pump();
    ::Window child;
    XTranslateCoordinates(fl_display, fl_xid(surface->window()), DefaultRootWindow(fl_display), 0,
                          0, &rootX_, &rootY_, &child);
  }
  // Until what the actions sent has been handled: the server may deliver a
  // faked event a little after the round trip that follows it, and a press
  // left in the queue would be handled after the next action's check.
  static void Pump() {
    for (int round = 0; round < 3; ++round) {
      XSync(fl_display, False);
      while (Fl::check() && XPending(fl_display) > 0) {
      }
    }
    Fl::flush();
  }

  bool ExitHighlighted() const {
    const EntryLabel* h = form->Highlighted();
    return h != nullptr && h->Tag == kCloseWindow;
  }

  // One random action; never Esc, and never an activation of the Exit entry.
  void Act(std::mt19937& rng) {
    const unsigned roll = rng() % 100;
    if (roll < 70) {
      PointerTo(fl_display, rootX_ + static_cast<int>(rng() % 400),
                rootY_ + static_cast<int>(rng() % 350));
    } else if (roll < 82) {
      if (ExitHighlighted()) return KeyStroke(fl_display, XK_Down);
      const unsigned button = 1 + rng() % 3;
      Button(fl_display, button, true);
      Pump();
      Button(fl_display, button, false);
    } else {
      static const KeySym keys[] = {XK_Tab, XK_Up, XK_Down, XK_Return, XK_space, XK_Left, XK_a};
      const KeySym key = keys[rng() % 7];
      if ((key == XK_Return || key == XK_space) && ExitHighlighted()) return;
      if (key == XK_Tab && rng() % 2) {
        KeyStroke(fl_display, key, {XK_Shift_L});
      } else {
        KeyStroke(fl_display, key);
      }
    }
  }

  void Run(int actions) {
    std::mt19937 rng(20261216);
    long after1000 = 0;
    std::set<std::string> highlighted, menus;  // proof that the input reached the menu
    for (int i = 1; i <= actions; ++i) {
      Act(rng);
      Pump();
      ASSERT_TRUE(surface->window()->shown()) << "closed at action " << i;
      if (i == 1000) after1000 = ResidentKb();
      if (const EntryLabel* h = form->Highlighted()) highlighted.insert(h->Caption);
      menus.insert(form->SetupFileName() + ":" + form->MenuName());
    }
    EXPECT_GE(highlighted.size(), 5u);
    std::printf("%zu entries highlighted, %zu menus shown\n", highlighted.size(), menus.size());
    const long grown = ResidentKb() - after1000;
    std::printf("resident memory after 1,000 actions %ld kB, growth since %ld kB\n", after1000,
                grown);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(grown, 1024);
#else
    // AddressSanitizer keeps freed memory in quarantine: the figure holds for the shipped build.
#endif

    // Still answers: the keyboard moves the highlight.
    PointerTo(fl_display, rootX_ + 5, rootY_ + 345);
    Pump();
    const EntryLabel* before = form->Highlighted();
    KeyStroke(fl_display, XK_Down);
    Pump();
    EXPECT_NE(form->Highlighted(), nullptr);
    EXPECT_NE(form->Highlighted(), before);
  }

  TempFolder folder, bin;
  DiskSetupSource setupFiles{folder.path()};
  DesktopOpener shell;
  std::unique_ptr<FltkForm> surface;
  std::unique_ptr<TMainForm> form;
  std::string oldPath_;
  int rootX_ = 0, rootY_ = 0;
};

TEST_F(Soak, DemoFolder) {
  std::filesystem::copy(BRENVALE_SOURCE_DIR "/examples/demo", folder.path(),
                        std::filesystem::copy_options::recursive);
  // Its program would open a window of its own: a stand-in that does nothing.
  folder.Write("tools/about.sh", "#!/bin/sh\nexit 0\n", 0755);
  Start();
  Run(10000);
}

TEST_F(Soak, FiveHundredItems) {
  std::string ini;
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(i);
    ini += "[MainMenu" + n + "]\nCaption=Entry " + n + "\nLink=" +
           (i % 3 == 0   ? "{MainMenu}"
            : i % 3 == 1 ? "doc" + n + ".txt"
                         : "#setup.ini") +
           "\nDescription=Entry number " + n + "\n";
  }
  ini += "[Languages]\nEnglish=setup.ini\nOther=setup.ini\n";
  folder.Write("setup.ini", ini);
  folder.Write("doc1.txt", "a document");
  Start();
  Run(10000);
}

}  // namespace
}  // namespace brenvale::test

// The menu window in this process, driven by real X input and read back from
// the window's pixels.
//
// gtest before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <functional>
#include <memory>

#include "FakeSurface.h"
#include "TempFolder.h"
#include "gui/XInput.h"
#include "platform/posix/SetupFiles.h"
#include "ui/FltkForm.h"
#include "ui/MessageBox.h"

namespace brenvale::test {
namespace {

class MenuWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(OpenDisplay()) << "these tests need an X display"; }

  void Start(const std::string& setupIni) {
    folder.Write("setup.ini", setupIni);
    surface = std::make_unique<FltkForm>();
    form = std::make_unique<TMainForm>(*surface, shell, setupFiles, folder.path(),
                                       "https://example.org/");
    surface->Attach(form.get());
    form->Dispatch([this] { form->FormCreate(); });
    PointerTo(fl_display, 0, 0);  // off the window, wherever the last test left it
    surface->Show();
    Settle();
    ::Window child;
    XTranslateCoordinates(fl_display, fl_xid(surface->window()), DefaultRootWindow(fl_display), 0,
                          0, &rootX, &rootY, &child);
  }
  void TearDown() override {
    form.reset();
    surface.reset();
    Settle();
  }

  // Lets the server deliver what was sent and the window repaint.
  static void Settle() {
    for (int i = 0; i < 8; ++i) {
      XSync(fl_display, False);
      Fl::wait(0.01);
      Fl::flush();
    }
  }
  void MoveTo(int x, int y) {
    PointerTo(fl_display, rootX + x, rootY + y);
    Settle();
  }
  void Click(unsigned button = 1) {
    Button(fl_display, button, true);
    Button(fl_display, button, false);
    Settle();
  }
  void Key(KeySym key, const std::vector<KeySym>& mods = {}) {
    KeyStroke(fl_display, key, mods);
    Settle();
  }

  Fl_Widget* LabelWidget(const std::string& caption) const {
    for (const EntryLabel& l : form->Labels()) {
      if (l.Caption == caption) return surface->Label(l.Id);
    }
    ADD_FAILURE() << "no label " << caption;
    return nullptr;
  }
  void MoveOnto(const std::string& caption) {
    Fl_Widget* w = LabelWidget(caption);
    if (w == nullptr) return;
    MoveTo(w->x() + w->w() / 2, w->y() + w->h() / 2);
  }
  std::string Highlighted() const {
    const EntryLabel* h = form->Highlighted();
    return h ? h->Caption : "<none>";
  }
  bool RedAt(int x, int y) const {
    return IsRed(PixelAt(fl_display, fl_xid(surface->window()), x, y));
  }
  // Red pixels in each row of a window rectangle.
  std::vector<int> RedPerRow(int x, int y, int w, int h) const {
    const auto px = Pixels(fl_display, fl_xid(surface->window()), x, y, w, h);
    std::vector<int> rows(h, 0);
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) rows[j] += IsRed(px[j * w + i]) ? 1 : 0;
    }
    return rows;
  }

  TempFolder folder;
  DiskSetupSource setupFiles{folder.path()};
  FakeShell shell;
  std::unique_ptr<FltkForm> surface;
  std::unique_ptr<TMainForm> form;
  int rootX = 0, rootY = 0;
};

TEST_F(MenuWindowTest, SizedToThePictureWithTheFixedControlsInPlace) {
  Start("");
  EXPECT_EQ(surface->window()->w(), 400);
  EXPECT_EQ(surface->window()->h(), 350);
  EXPECT_FALSE(surface->description()->visible());
  EXPECT_EQ(surface->vertLine()->x(), 272);
  EXPECT_EQ(std::string(surface->window()->label()), "Brenvale");
  // Entry labels come after the six fixed controls: painted above, found first.
  EXPECT_EQ(surface->window()->children(), 6 + 1);
  EXPECT_EQ(surface->window()->child(6), LabelWidget("Exit"));
}

TEST_F(MenuWindowTest, UnderlineAppearsAndDisappears) {
  // Nothing of "VVVVVV" lies below its baseline: a full red row there is the underline.
  Start("[MainMenu0]\nCaption=VVVVVV\nLink=x\n");
  Fl_Widget* w = LabelWidget("VVVVVV");
  fl_font(surface->fonts().regular, surface->fonts().Px(16));
  const int baseline = w->y() + fl_height() - fl_descent();
  auto fullRows = [&] {
    int full = 0;
    for (int n : RedPerRow(w->x(), baseline, w->w(), w->y() + w->h() + 2 - baseline)) {
      full += n >= w->w() * 9 / 10;
    }
    return full;
  };
  EXPECT_EQ(fullRows(), 0);
  MoveOnto("VVVVVV");
  EXPECT_EQ(Highlighted(), "VVVVVV");
  EXPECT_GE(fullRows(), 1);
  MoveTo(20, 330);  // the background
  EXPECT_EQ(Highlighted(), "<none>");
  EXPECT_EQ(fullRows(), 0);
}

TEST_F(MenuWindowTest, PanelAndConnectorAreDrawnAtTheirPlaces) {
  Start("[MainMenu0]\nCaption=Go\nLink=x\nDescription=Some words to show\n");
  EXPECT_FALSE(RedAt(272, 300));
  MoveOnto("Go");
  Fl_Widget* w = LabelWidget("Go");
  const int lineLeft = w->x() + w->w() + 16;
  const int lineTop = w->y() + w->h() / 2;
  EXPECT_EQ(surface->horzLine()->x(), lineLeft);
  EXPECT_EQ(surface->horzLine()->y(), lineTop);
  EXPECT_EQ(surface->horzLine()->w(), 272 - lineLeft);
  EXPECT_TRUE(RedAt(272, 300));  // the vertical line, below the description box
  EXPECT_TRUE(RedAt(273, 103));
  EXPECT_TRUE(RedAt(lineLeft + 1, lineTop));
  EXPECT_TRUE(RedAt(271, lineTop + 1));
  EXPECT_FALSE(RedAt(lineLeft - 3, lineTop));  // the gap of 16 pixels
  MoveTo(20, 330);
  EXPECT_FALSE(RedAt(272, 300));
  EXPECT_FALSE(RedAt(lineLeft + 1, lineTop));
}

TEST_F(MenuWindowTest, LanguageLabelsEndAt384) {
  Start(
      "[Languages]\nEnglish=setup.ini\nDeutsch=de.ini\nFran\xC3\xA7"
      "ais=fr.ini\n");
  for (const char* caption : {"English", "Deutsch",
                              "Fran\xC3\xA7"
                              "ais"}) {
    Fl_Widget* w = LabelWidget(caption);
    EXPECT_EQ(w->x() + w->w(), 384) << caption;
    int rightmost = -1;
    const auto rows = Pixels(fl_display, fl_xid(surface->window()), 300, w->y(), 100, w->h());
    for (int j = 0; j < w->h(); ++j) {
      for (int i = 0; i < 100; ++i) {
        if (IsRed(rows[j * 100 + i])) rightmost = std::max(rightmost, 300 + i);
      }
    }
    EXPECT_LT(rightmost, 384) << caption;
    EXPECT_GE(rightmost, 378) << caption;
  }
}

TEST_F(MenuWindowTest, DescriptionIsWrappedInsideTheBoxAndCentred) {
  Start(
      "[MainMenu0]\nCaption=Go\nLink=x\nDescription=A description long enough to need "
      "several lines in the box beside the menu\n");
  MoveOnto("Go");
  // Columns of the box left and right of the vertical line.
  const auto left = RedPerRow(192, 82, 272 - 192, 129);
  const auto right = RedPerRow(274, 82, 345 - 274, 129);
  int first = -1, last = -1, rows = 0;
  for (int j = 0; j < 129; ++j) {
    if (left[j] + right[j] == 0) continue;
    if (first < 0) first = j;
    last = j;
    ++rows;
  }
  ASSERT_GE(first, 0);
  EXPECT_GT(last - first, 3 * 13);               // more than three lines of 13 pixels
  EXPECT_LE(std::abs(first - (128 - last)), 6);  // as much room above as below
  EXPECT_FALSE(RedPerRow(345, 82, 40, 129) != std::vector<int>(129, 0));
}

TEST_F(MenuWindowTest, TabMovesTheHighlightOnceAndNoFocus) {
  Start("[MainMenu0]\nCaption=One\nLink=x\n[MainMenu1]\nCaption=Two\nLink=y\n");
  MoveTo(20, 330);
  Key(XK_Tab);
  EXPECT_EQ(Highlighted(), "One");
  Key(XK_Tab);
  EXPECT_EQ(Highlighted(), "Two");
  Key(XK_Tab, {XK_Shift_L});
  EXPECT_EQ(Highlighted(), "One");
  Key(XK_Tab, {XK_Control_L, XK_Shift_L});
  EXPECT_EQ(Highlighted(), "Two");
  Key(XK_Up);
  Key(XK_Down);
  Key(XK_Down);
  EXPECT_EQ(Highlighted(), "Exit");
  EXPECT_TRUE(Fl::focus() == nullptr || Fl::focus() == surface->window());
}

TEST_F(MenuWindowTest, SubMenuAndLanguageActivatedWithTheMouse) {
  folder.Write("de.ini",
               "[MainMenu0]\nCaption=Werkzeug\nLink={MainMenu}\n[Languages]\nEn=setup.ini\n");
  Start(
      "[MainMenu0]\nCaption=Tools\nLink={Tools}\n[Tools0]\nCaption=Back\nLink={MainMenu}\n"
      "[Languages]\nDe=de.ini\n");
  for (unsigned button : {1u, 3u, 2u}) {
    MoveOnto("Tools");
    Click(button);
    ASSERT_EQ(form->MenuName(), "Tools") << button;
    // The pointer rests where the pressed label was; the next move belongs to the new one.
    MoveOnto("Back");
    Click();
    ASSERT_EQ(form->MenuName(), "MainMenu");
  }
  MoveOnto("De");
  Click();
  EXPECT_EQ(form->SetupFileName(), "de.ini");
  MoveOnto("Werkzeug");
  EXPECT_EQ(Highlighted(), "Werkzeug");
  // A drag after a press that reloaded the menu reaches nothing that is gone.
  Button(fl_display, 1, true);
  Settle();
  MoveTo(30, 30);
  Button(fl_display, 1, false);
  Settle();
  EXPECT_EQ(form->MenuName(), "MainMenu");
  EXPECT_TRUE(shell.opened.empty());
}

// Runs `step` from the event loop while a message box's own loop is running.
void During(double seconds, std::function<void()> step) {
  auto* heap = new std::function<void()>(std::move(step));
  Fl::add_timeout(
      seconds,
      [](void* p) {
        auto* f = static_cast<std::function<void()>*>(p);
        (*f)();
        delete f;
      },
      heap);
}

TEST_F(MenuWindowTest, ErrorBoxIsModalAndClosesWithEnter) {
  Start(
      "[MainMenu0]\nCaption=Broken\nLink=missing.doc\nDescription=d\n"
      "[MainMenu1]\nCaption=Other\nLink=x\n");
  shell.result = 2;
  MoveOnto("Broken");
  Fl_Widget* other = LabelWidget("Other");
  std::string caption, text, highlightWhileOpen;
  bool closed = false;
  During(0.3, [&] {
    Fl_Window* box = OpenMessageBox();
    ASSERT_NE(box, nullptr);
    caption = box->label();
    text = OpenMessageBoxText();
    // Neither the pointer nor the keys reach the menu while the box is open.
    PointerTo(fl_display, rootX + other->x() + 2, rootY + other->y() + 2);
    KeyStroke(fl_display, XK_Down);
    During(0.3, [&] {
      highlightWhileOpen = Highlighted();
      Fl_Widget* broken = LabelWidget("Broken");
      PointerTo(fl_display, rootX + broken->x() + 2, rootY + broken->y() + 2);
      KeyStroke(fl_display, XK_Return);
      During(0.3, [&] { closed = OpenMessageBox() == nullptr; });
    });
  });
  Click();  // returns when the box has closed
  Settle();
  EXPECT_EQ(caption, "Error");
  EXPECT_EQ(text, "Unable to find file:\n" + folder.path() + "missing.doc");
  EXPECT_EQ(highlightWhileOpen, "Broken");
  EXPECT_EQ(OpenMessageBox(), nullptr);
  EXPECT_EQ(Highlighted(), "Broken");
  EXPECT_TRUE(surface->description()->visible());
}

TEST_F(MenuWindowTest, EmptyLinkShowsTheApplicationErrorBox) {
  Start("[MainMenu0]\nCaption=Nothing\n");
  MoveOnto("Nothing");
  std::string caption, text;
  During(0.3, [&] {
    if (Fl_Window* box = OpenMessageBox()) {
      caption = box->label();
      text = OpenMessageBoxText();
      KeyStroke(fl_display, XK_Escape);
    }
  });
  Key(XK_space);
  EXPECT_EQ(caption, "Brenvale");
  EXPECT_EQ(text, "Range check error.");
  EXPECT_EQ(Highlighted(), "Nothing");
  EXPECT_TRUE(surface->window()->shown());  // Esc closed the box, not the menu
}

TEST_F(MenuWindowTest, EscapeAndExitCloseTheWindow) {
  Start("");
  Key(XK_Escape);
  EXPECT_FALSE(surface->window()->shown());
  Start("");
  MoveOnto("Exit");
  Click();
  EXPECT_FALSE(surface->window()->shown());
}

}  // namespace
}  // namespace brenvale::test

// The menu window in this process, driven by real X input and read back from
// the window's pixels.
//
// gtest before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "FakeSurface.h"
#include "PointerCases.h"
#include "TempFolder.h"
#include "gui/XInput.h"
#include "platform/posix/SetupFiles.h"
#include "ui/fltk/FltkForm.h"
#include "ui/fltk/MessageBox.h"
#include "ui/fltk/Widgets.h"

namespace brenvale::test {
namespace {

// An atom-list property of a window, as atom names.
std::vector<std::string> AtomNames(::Window w, const char* property) {
  std::vector<std::string> out;
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, w, XInternAtom(fl_display, property, False), 0, 64, False,
                         XA_ATOM, &type, &format, &n, &after, &data) == Success &&
      data != nullptr) {
    for (unsigned long i = 0; i < n; ++i) {
      char* name = XGetAtomName(fl_display, reinterpret_cast<Atom*>(data)[i]);
      out.push_back(name != nullptr ? name : "");
      if (name != nullptr) XFree(name);
    }
  }
  if (data != nullptr) XFree(data);
  return out;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A window manager runs (the suite runs on a bare server and under one).
bool ManagerRuns() {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(fl_display, DefaultRootWindow(fl_display),
                     XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                     XA_WINDOW, &type, &format, &n, &after, &data);
  const bool runs = data != nullptr && n == 1;
  if (data != nullptr) XFree(data);
  return runs;
}

::Window Focused() {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(fl_display, &focus, &revert);
  return focus;
}

class MenuWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(OpenDisplay()) << "these tests need an X display"; }

  void Start(const std::string& setupIni) { Start(setupIni, BuiltInArtwork("")); }
  void Start(const std::string& setupIni, Artwork artwork) {
    folder.Write("setup.ini", setupIni);
    surface = std::make_unique<FltkForm>(std::move(artwork), scale);
    form = std::make_unique<TMainForm>(*surface, shell, setupFiles, folder.path(),
                                       "https://example.org/");
    surface->Attach(form.get());
    form->Dispatch([this] { form->FormCreate(); });
    PointerTo(fl_display, 0, 0);  // off the window, wherever the last test left it
    surface->Show();
    // Show returns within a moment; a window manager may map the window later.
    SettleUntil([&] {
      XWindowAttributes a{};
      return XGetWindowAttributes(fl_display, Xid(), &a) && a.map_state == IsViewable;
    });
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

  // Waits, turning the event loop, until `pred` holds or about two seconds passed.
  template <typename Pred>
  static bool SettleUntil(Pred pred) {
    for (int i = 0; i < 100 && !pred(); ++i) {
      Settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
  }
  ::Window Xid() const { return fl_xid(surface->window()); }
  bool HasFocus() const { return Focused() == Xid(); }
  std::vector<unsigned long> Screen() const {
    return Pixels(fl_display, Xid(), 0, 0, surface->window()->w(), surface->window()->h());
  }
  int Underlined() const {
    int n = 0;
    for (const EntryLabel& l : form->Labels()) {
      auto* w = dynamic_cast<EntryLabelWidget*>(surface->Label(l.Id));
      n += w != nullptr && (w->style() & fsUnderline) != 0;
    }
    return n;
  }

  TempFolder folder;
  DiskSetupSource setupFiles{folder.path()};
  FakeShell shell;
  std::unique_ptr<FltkForm> surface;
  std::unique_ptr<TMainForm> form;
  int rootX = 0, rootY = 0;
  double scale = 1;  // the window's, for the next Start
};

// The resources are read once, whether the desktop has some or none at all:
// a lookup then reads no file, and the desktop's own values still answer.
TEST(DesktopResources, AreReadOnceAndKept) {
  ASSERT_TRUE(OpenDisplay());
  const ::Window root = DefaultRootWindow(fl_display);
  const Atom rm = XInternAtom(fl_display, "RESOURCE_MANAGER", False);
  auto set = [&](const char* resources) {
    if (resources == nullptr) {
      XDeleteProperty(fl_display, root, rm);
    } else {
      XChangeProperty(fl_display, root, rm, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(resources),
                      static_cast<int>(std::strlen(resources)));
    }
    XSync(fl_display, False);
  };
  // A new connection reads the server's resources afresh.
  auto fresh = [&](const char* resources) {
    set(resources);
    return XOpenDisplay(nullptr);
  };
  // What the desktop had, put back at the end.
  const char* before = XResourceManagerString(fl_display);
  const std::string saved = before != nullptr ? before : "";
  Display* none = fresh(nullptr);
  ASSERT_NE(none, nullptr);
  ReadResourcesOnce(none);
  EXPECT_NE(XrmGetDatabase(none), nullptr);
  XCloseDisplay(none);
  Display* some = fresh("Xft.dpi:\t144\n");
  ASSERT_NE(some, nullptr);
  ReadResourcesOnce(some);
  const char* dpi = XGetDefault(some, "Xft", "dpi");
  EXPECT_STREQ(dpi != nullptr ? dpi : "", "144");
  XCloseDisplay(some);
  set(saved.empty() ? nullptr : saved.c_str());
}

TEST_F(MenuWindowTest, SizedToThePictureWithTheFixedControlsInPlace) {
  Start("");
  EXPECT_EQ(surface->window()->w(), 400);
  EXPECT_EQ(surface->window()->h(), 350);
  EXPECT_FALSE(surface->description()->visible());
  EXPECT_EQ(surface->vertLine()->x(), 272);
  EXPECT_EQ(std::string(surface->window()->label()), "Brenvale");
  // Entry labels come after the fixed controls: painted above them (the
  // hotspots paint nothing and are no widgets), and found first by the
  // pointer, which the menu logic finds in its six fixed controls and the labels.
  EXPECT_EQ(surface->window()->children(), 4 + 1);
  EXPECT_EQ(surface->window()->child(4), LabelWidget("Exit"));
  const std::vector<Control> controls = form->Controls();
  ASSERT_EQ(controls.size(), 6u + 1);
  EXPECT_EQ(controls[1].kind, Control::Kind::Hotspot);
  EXPECT_EQ(controls[6].kind, Control::Kind::EntryLabel);
  EXPECT_EQ(controls[6].label, form->Labels()[0].Id);
  // Measured by the window: the label's widget is its rectangle.
  Fl_Widget* exit = LabelWidget("Exit");
  EXPECT_EQ(controls[6].rect.width, exit->w());
  EXPECT_EQ(controls[6].rect.height, exit->h());
}

// The shared pointer cases with real X input: the window hands the menu
// logic what the pointer does, and nothing of its own decides. On a scaled
// desktop too, where each point is found again from the screen pixel that
// shows its picture pixel.
class PointerCasesAtScale : public MenuWindowTest, public ::testing::WithParamInterface<double> {};

TEST_P(PointerCasesAtScale, OfTheSharedTable) {
  scale = GetParam();
  const std::vector<PointerCase> cases = ReadPointerCases(BRENVALE_SOURCE_DIR);
  ASSERT_FALSE(cases.empty());
  Artwork wide = BuiltInArtwork("");
  wide.picture.width = kPointerPictureWidth;
  wide.picture.height = kPointerPictureHeight;
  wide.picture.depth = 3;
  wide.picture.pixels.assign(std::size_t{kPointerPictureWidth} * kPointerPictureHeight * 3, 40);
  const std::string site = "https://example.org/";
  for (const PointerCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell.opened.clear();
    Start(kPointerSetup, wide);
    for (const PointerStep& s : c.steps) {
      PicturePoint p{};
      switch (s.kind) {
        case PointerStep::Kind::Move:
          ASSERT_TRUE(PointOf(*form, s.target, p)) << s.target;
          MoveTo(static_cast<int>(std::floor(p.x * scale)),
                 static_cast<int>(std::floor(p.y * scale)));
          break;
        case PointerStep::Kind::Press:
        case PointerStep::Kind::Release: {
          const unsigned n = s.button == PointerButton::Left     ? 1
                             : s.button == PointerButton::Middle ? 2
                                                                 : 3;
          if (!s.target.empty()) {
            // The jump and the button reach the window together.
            ASSERT_TRUE(PointOf(*form, s.target, p)) << s.target;
            PointerTo(fl_display, rootX + static_cast<int>(std::floor(p.x * scale)),
                      rootY + static_cast<int>(std::floor(p.y * scale)));
          }
          Button(fl_display, n, s.kind == PointerStep::Kind::Press);
          Settle();
          break;
        }
        case PointerStep::Kind::Key:
          Key(s.key == vkDown ? XK_Down : s.key == vkUp ? XK_Up : XK_Return);
          break;
        case PointerStep::Kind::Leave:
          ASSERT_TRUE(PointOf(*form, "outside", p));
          MoveTo(static_cast<int>(std::floor(p.x * scale)), static_cast<int>(p.y * scale));
          break;
        case PointerStep::Kind::MadeUp: {
          // What FLTK sends from inside hide() and show(): a move at the
          // pointer's place, with no X event behind it.
          Fl::handle(FL_MOVE, surface->window());
          Settle();
          // And what the server sends when a window comes over the resting
          // pointer and goes: the pointer leaves and enters where it is.
          ::Window root, child;
          int px = 0, py = 0, wx = 0, wy = 0;
          unsigned mask = 0;
          XQueryPointer(fl_display, DefaultRootWindow(fl_display), &root, &child, &px, &py, &wx,
                        &wy, &mask);
          XSetWindowAttributes a{};
          a.override_redirect = True;
          const ::Window over =
              XCreateWindow(fl_display, DefaultRootWindow(fl_display), px - 5, py - 5, 10, 10, 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
          XMapRaised(fl_display, over);
          Settle();
          XDestroyWindow(fl_display, over);
          Settle();
          break;
        }
      }
    }
    const auto sites = std::count_if(shell.opened.begin(), shell.opened.end(),
                                     [&](const auto& o) { return o.first == site; });
    EXPECT_EQ(HighlightOf(*form), c.highlighted);
    EXPECT_EQ(sites, c.siteOpens);
    EXPECT_EQ(static_cast<int>(shell.opened.size() - sites), c.shellOpens);
    EXPECT_EQ(form->MenuName(), c.menu);
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, PointerCasesAtScale, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "Percent" + std::to_string(static_cast<int>(info.param * 100));
                         });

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
      "[MainMenu0]\nCaption=Go\nLink=x\nDescription=A description that is long enough to need "
      "several lines in the box beside the menu, whatever the face\n");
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
// Runs `step` once a message box is open and holds the keyboard focus
// (looked for after 0.3 s, then every 50 ms), so that its keys reach the box
// and not the menu window, however late the box comes up and the window
// manager gives it the focus; after 30 s it runs all the same, and the
// test's own checks find what went wrong.
struct BoxWait {
  std::function<void()> step;
  int polls = 0;
  static void Poll(void* p) {
    auto* w = static_cast<BoxWait*>(p);
    Fl_Window* box = OpenMessageBox();
    if ((box == nullptr || Focused() != fl_xid(box)) && ++w->polls < 600) {
      Fl::repeat_timeout(0.05, Poll, p);
      return;
    }
    w->step();
    delete w;
  }
};
void WhenBoxOpen(std::function<void()> step) {
  Fl::add_timeout(0.3, BoxWait::Poll, new BoxWait{std::move(step)});
}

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

// A reload leaves nothing highlighted, even with the pointer resting where a
// new entry appears: only a move of the pointer highlights one. Here the new
// menu's Exit entry comes up under it, and an Enter after the switch must not
// close the window.
TEST_F(MenuWindowTest, ReloadUnderTheRestingPointerHighlightsNothing) {
  folder.Write("de.ini",
               "[MainMenu0]\nCaption=Eins\nLink=x\n[Languages]\nEn=setup.ini\nDe=de.ini\n");
  struct Case {
    const char* name;
    bool byMouse;
  } cases[] = {{"Enter on the language entry", false}, {"a press on it", true}};
  for (const Case& c : cases) {
    Start(
        "[MainMenu0]\nCaption=One\nLink=x\n[MainMenu1]\nCaption=Two\nLink=y\n"
        "[Languages]\nEn=setup.ini\nDe=de.ini\n");
    if (c.byMouse) {
      // The press and the rest on the same place: "Exit" of the new menu is at "Two"'s
      // place, so the German entry is pressed from there after Tab has reached it.
      MoveOnto("Two");
      while (Highlighted() != "De") Key(XK_Tab);
      Click();
    } else {
      MoveOnto("Two");
      while (Highlighted() != "De") Key(XK_Down);
      Key(XK_Return);
    }
    ASSERT_EQ(form->SetupFileName(), "de.ini") << c.name;
    ASSERT_EQ(form->Labels()[1].Caption, "Exit");
    EXPECT_EQ(Highlighted(), "<none>") << c.name;
    EXPECT_EQ(Underlined(), 0) << c.name;
    Key(XK_Return);
    EXPECT_TRUE(surface->window()->shown()) << c.name;
    // The next key starts at the first entry, as after every load.
    Key(XK_Down);
    EXPECT_EQ(Highlighted(), "Eins") << c.name;
    // And the next move, even within the entry under the pointer, highlights that.
    MoveTo(LabelWidget("Exit")->x() + 2, LabelWidget("Exit")->y() + 3);
    EXPECT_EQ(Highlighted(), "Exit") << c.name;
  }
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
  WhenBoxOpen([&] {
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
  WhenBoxOpen([&] {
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

// Both boxes in the menu's language: caption, text and the one button, whose
// word, however long, fits on it and is drawn as written.
TEST_F(MenuWindowTest, BoxesShowTheDictionarysWords) {
  const std::string dictionary =
      "[Dictionary]\nError=Fehler\nOK=Schlie\xC3\x9F" "en & weiter @2\n"
      "Unable to find file=Datei nicht gefunden\nRange check error=Bereichs\xC3\xBC" "berschreitung\n";
  struct Case {
    const char* name;
    std::string item;
    int shellResult;
    std::string caption, text;
  } cases[] = {
      {"error box", "[MainMenu0]\nCaption=Go\nLink=docs\\missing.doc\n", 2, "Fehler",
       "Datei nicht gefunden:\n" + folder.path() + "docs\\missing.doc"},
      {"application error box", "[MainMenu0]\nCaption=Go\n", 42, "Brenvale",
       "Bereichs\xC3\xBC" "berschreitung."},
  };
  for (const Case& c : cases) {
    Start(c.item + dictionary);
    shell.result = c.shellResult;
    MoveOnto("Go");
    std::string caption, text, button;
    int buttonW = 0, wordW = 0, boxW = 0, buttonRight = 0;
    WhenBoxOpen([&] {
      Fl_Window* box = OpenMessageBox();
      if (box == nullptr) return;
      caption = box->label();
      text = OpenMessageBoxText();
      boxW = box->w();
      for (int i = 0; i < box->children(); ++i) {
        Fl_Widget* w = box->child(i);
        if (dynamic_cast<Fl_Button*>(w) == nullptr) continue;
        button = w->label() != nullptr ? w->label() : "";
        buttonW = w->w();
        buttonRight = w->x() + w->w();
        fl_font(FL_HELVETICA, 14);
        wordW = static_cast<int>(fl_width(button.c_str()));
      }
      KeyStroke(fl_display, XK_Return);
    });
    Key(XK_Return);
    EXPECT_EQ(caption, c.caption) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(button, "Schlie\xC3\x9F" "en & weiter @2") << c.name;
    EXPECT_GT(buttonW, wordW) << c.name;
    EXPECT_LE(buttonRight, boxW) << c.name;
    EXPECT_EQ(OpenMessageBox(), nullptr) << c.name;
  }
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

TEST_F(MenuWindowTest, ListedInTheTaskbarUnderItsTitle) {
  Start("");
  // What border(0) adds is taken away again, by the window manager too when one runs.
  EXPECT_TRUE(SettleUntil(
      [&] { return !Has(AtomNames(Xid(), "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"); }));
  EXPECT_TRUE(Has(AtomNames(Xid(), "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_NORMAL"));
  XTextProperty name{};
  ASSERT_TRUE(XGetWMName(fl_display, Xid(), &name));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name.value)), "Brenvale");
  XFree(name.value);
  EXPECT_TRUE(SettleUntil([&] { return HasFocus(); }));
}

struct BoxCase {
  const char* name;
  const char* setupIni;
  int shellResult;
  KeySym closeKey;
  const char* caption;
  friend std::ostream& operator<<(std::ostream& os, const BoxCase& c) { return os << c.name; }
};

class FocusAfterBox : public MenuWindowTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(FocusAfterBox, ComesBackToTheMenuWindow) {
  Start(GetParam().setupIni);
  shell.result = GetParam().shellResult;
  // Off the window: a move over the background would clear the highlight.
  PointerTo(fl_display, 0, 0);
  Key(XK_Down);
  ASSERT_EQ(Highlighted(), "Go");
  std::string caption;
  bool boxHadFocus = false;
  WhenBoxOpen([&] {
    Fl_Window* box = OpenMessageBox();
    if (box == nullptr) return;
    caption = box->label();
    boxHadFocus = SettleUntil([&] { return Focused() == fl_xid(box); });
    KeyStroke(fl_display, GetParam().closeKey);
  });
  Key(XK_Return);
  EXPECT_EQ(caption, GetParam().caption);
  EXPECT_TRUE(boxHadFocus);
  EXPECT_EQ(OpenMessageBox(), nullptr);
  // The keyboard works at once, with no click on the window.
  EXPECT_TRUE(SettleUntil([&] { return HasFocus(); }));
  ASSERT_EQ(Highlighted(), "Go");
  Key(XK_Down);
  EXPECT_EQ(Highlighted(), "Exit");
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, FocusAfterBox,
    ::testing::Values(BoxCase{"ErrorBoxClosedWithEnter",
                              "[MainMenu0]\nCaption=Go\nLink=missing.doc\n", 2, XK_Return, "Error"},
                      BoxCase{"ErrorBoxClosedWithEscape",
                              "[MainMenu0]\nCaption=Go\nLink=missing.doc\n", 2, XK_Escape, "Error"},
                      BoxCase{"ApplicationErrorBox", "[MainMenu0]\nCaption=Go\n", 42, XK_Escape,
                              "Brenvale"}),
    [](const auto& info) { return info.param.name; });

TEST_F(MenuWindowTest, FocusComesBackWhenAnotherWindowCloses) {
  Start("[MainMenu0]\nCaption=Go\nLink=x\n");
  ASSERT_TRUE(SettleUntil([&] { return HasFocus(); }));
  // Another program's window takes the focus, then goes away.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const ::Window w =
      XCreateSimpleWindow(other, DefaultRootWindow(other), 50, 50, 120, 80, 0, 0, 0xFFFFFF);
  XSelectInput(other, w, StructureNotifyMask);
  XMapWindow(other, w);
  for (XEvent ev; !(XNextEvent(other, &ev), ev.type == MapNotify);) {
  }
  XSetInputFocus(other, w, RevertToNone, CurrentTime);
  XSync(other, False);
  EXPECT_TRUE(SettleUntil([&] { return Focused() == w; }));
  XDestroyWindow(other, w);
  XCloseDisplay(other);
  EXPECT_TRUE(SettleUntil([&] { return HasFocus(); }));
  MoveTo(20, 330);
  Key(XK_Down);
  EXPECT_EQ(Highlighted(), "Go");
}

TEST_F(MenuWindowTest, StraightFromOneDescribedEntryToAnotherKeepsBothLines) {
  Start(
      "[MainMenu0]\nCaption=First\nLink=x\nDescription=One\n"
      "[MainMenu1]\nCaption=Second\nLink=y\nDescription=Two\n");
  Fl_Widget* first = LabelWidget("First");
  Fl_Widget* second = LabelWidget("Second");
  MoveTo(first->x() + 5, first->y() + first->h() - 2);
  ASSERT_EQ(Highlighted(), "First");
  // One step across the gap: no move is reported over the background between.
  MoveTo(first->x() + 5, second->y() + 1);
  EXPECT_EQ(Highlighted(), "Second");
  EXPECT_TRUE(surface->description()->visible());
  EXPECT_TRUE(surface->vertLine()->visible());
  EXPECT_TRUE(surface->horzLine()->visible());
  EXPECT_TRUE(RedAt(272, 300));  // the vertical line, below the description box
  EXPECT_TRUE(RedAt(second->x() + second->w() + 17, second->y() + second->h() / 2));
  EXPECT_EQ(Underlined(), 1);
}

class KeyWithPointerResting : public MenuWindowTest,
                              public ::testing::WithParamInterface<std::pair<KeySym, bool>> {};

TEST_P(KeyWithPointerResting, LeavesOneEntryUnderlined) {
  Start(
      "[MainMenu0]\nCaption=First\nLink=x\nDescription=One\n"
      "[MainMenu1]\nCaption=Second\nLink=y\nDescription=Two\n");
  MoveOnto("First");
  ASSERT_EQ(Highlighted(), "First");
  const auto [key, shift] = GetParam();
  Key(key, shift ? std::vector<KeySym>{XK_Shift_L} : std::vector<KeySym>{});
  EXPECT_NE(Highlighted(), "First");
  EXPECT_EQ(Underlined(), 1);
  // The panel belongs to the new entry: shown for Second, hidden for Exit.
  const bool described = Highlighted() == "Second";
  EXPECT_EQ(surface->description()->visible() != 0, described);
  EXPECT_EQ(surface->vertLine()->visible() != 0, described);
  EXPECT_EQ(RedAt(272, 300), described);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyWithPointerResting,
                         ::testing::Values(std::make_pair(XK_Tab, false),
                                           std::make_pair(XK_Tab, true),
                                           std::make_pair(XK_Down, false),
                                           std::make_pair(XK_Up, false)));

TEST_F(MenuWindowTest, BoxIsAFixedSizeModalDialogOfTheWindowCentredOnTheScreen) {
  Start("[MainMenu0]\nCaption=Go\nLink=missing.doc\n");
  shell.result = 2;
  MoveOnto("Go");
  ::Window box = 0, transientFor = 0;
  XSizeHints hints{};
  long supplied = 0;
  std::vector<std::string> type, state, actions, motif;
  int bx = 0, by = 0, bw = 0, bh = 0;
  std::vector<long> mwm;
  WhenBoxOpen([&] {
    Fl_Window* b = OpenMessageBox();
    if (b == nullptr) return;
    SettleUntil([&] { return Focused() == fl_xid(b); });
    box = fl_xid(b);
    XGetTransientForHint(fl_display, box, &transientFor);
    XGetWMNormalHints(fl_display, box, &hints, &supplied);
    type = AtomNames(box, "_NET_WM_WINDOW_TYPE");
    state = AtomNames(box, "_NET_WM_STATE");
    actions = AtomNames(box, "_NET_WM_ALLOWED_ACTIONS");
    Atom t;
    int f;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom m = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XGetWindowProperty(fl_display, box, m, 0, 5, False, m, &t, &f, &n, &after, &data);
    for (unsigned long i = 0; i < n; ++i) mwm.push_back(reinterpret_cast<long*>(data)[i]);
    if (data != nullptr) XFree(data);
    ::Window child;
    XTranslateCoordinates(fl_display, box, DefaultRootWindow(fl_display), 0, 0, &bx, &by, &child);
    bw = b->w(), bh = b->h();
    KeyStroke(fl_display, XK_Return);
  });
  Click();
  ASSERT_NE(box, 0u);
  EXPECT_EQ(transientFor, Xid());
  EXPECT_TRUE(Has(type, "_NET_WM_WINDOW_TYPE_DIALOG"));
  EXPECT_TRUE(Has(state, "_NET_WM_STATE_MODAL"));
  EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, hints.max_width);
  EXPECT_EQ(hints.min_height, hints.max_height);
  // Motif hints: move and close only; border, title and menu, no minimize or maximize.
  ASSERT_EQ(mwm.size(), 5u);
  EXPECT_EQ(mwm[1], 4 | 32);
  EXPECT_EQ(mwm[2], 2 | 8 | 16);
  if (ManagerRuns()) {
    EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_RESIZE"));
    EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
  }
  const int sw = DisplayWidth(fl_display, DefaultScreen(fl_display));
  const int sh = DisplayHeight(fl_display, DefaultScreen(fl_display));
  EXPECT_LE(std::abs(bx + bw / 2 - sw / 2), 2);
  EXPECT_LE(std::abs(by + bh / 2 - sh / 2), 30);  // a title bar may push it down
}

TEST_F(MenuWindowTest, LongTextWithoutBlanksIsWrappedToFitTheScreen) {
  Start("");
  const std::string path = "/" + std::string(10000, 'a') + ".doc";
  int bx = 0, by = 0, bw = 0, bh = 0, okRight = 0, okBottom = 0;
  std::string shown;
  WhenBoxOpen([&] {
    Fl_Window* b = OpenMessageBox();
    if (b == nullptr) return;
    shown = OpenMessageBoxText();
    ::Window child;
    XTranslateCoordinates(fl_display, fl_xid(b), DefaultRootWindow(fl_display), 0, 0, &bx, &by,
                          &child);
    bw = b->w(), bh = b->h();
    for (int i = 0; i < b->children(); ++i) {
      if (b->child(i)->label() != nullptr && std::string(b->child(i)->label()) == "OK") {
        okRight = b->child(i)->x() + b->child(i)->w();
        okBottom = b->child(i)->y() + b->child(i)->h();
      }
    }
    KeyStroke(fl_display, XK_Escape);
  });
  RunMessageBox("Error", "Unable to find file:\r" + path, surface->window());
  EXPECT_EQ(shown, "Unable to find file:\n" + path);
  const int sw = DisplayWidth(fl_display, DefaultScreen(fl_display));
  const int sh = DisplayHeight(fl_display, DefaultScreen(fl_display));
  EXPECT_GE(bx, 0);
  EXPECT_GE(by, 0);
  EXPECT_LE(bx + bw, sw);
  EXPECT_LE(by + bh, sh);
  EXPECT_GT(okRight, 0);
  EXPECT_LE(okRight, bw);
  EXPECT_LE(okBottom, bh);
  // Broken anywhere where a word does not fit; every line fits the width.
  const auto lines = BoxLines(path, 300);
  ASSERT_GT(lines.size(), 10u);
  std::string joined;
  for (const std::string& l : lines) {
    EXPECT_LE(fl_width(l.c_str()), 300.5);
    joined += l;
  }
  EXPECT_EQ(joined, path);
  EXPECT_EQ(BoxLines("two words", 1000), std::vector<std::string>{"two words"});
  EXPECT_EQ(BoxLines("a\n\nb", 1000), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(MenuWindowTest, ThreeThousandItemsShowNothingBelowTheWindow) {
  std::string first8, all;
  for (int i = 0; i < 3000; ++i) {
    const std::string item = "[MainMenu" + std::to_string(i) + "]\nCaption=Item " +
                             std::to_string(i) + "\nLink=x\nDescription=d" + std::to_string(i) +
                             "\n";
    if (i < 8) first8 += item;
    all += item;
  }
  // Eight items push the Exit entry below the window too: the same screen.
  Start(first8);
  MoveTo(20, 330);
  const auto expected = Screen();
  TearDown();
  Start(all);
  MoveTo(20, 330);
  EXPECT_EQ(form->Labels().size(), 3001u);
  EXPECT_EQ(form->Navigation().size(), 3001u);
  EXPECT_TRUE(Screen() == expected);
  // Highlighted far below (item 2,190 would wrap to 16 bits at y 14): the panel
  // shows, and outside it nothing changes.
  const LabelId far = form->Labels()[2190].Id;
  form->Dispatch([&] { form->laItemMouseMove(far); });
  Settle();
  EXPECT_EQ(Highlighted(), "Item 2190");
  EXPECT_TRUE(surface->description()->visible());
  const auto now = Screen();
  int differing = 0;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 400; ++x) {
      const bool panel = (x >= 192 && x < 345 && y >= 82 && y < 211) ||
                         (x >= 272 && x < 274 && y >= 102 && y < 314);
      differing += !panel && now[y * 400 + x] != expected[y * 400 + x];
    }
  }
  EXPECT_EQ(differing, 0);
}

struct ReloadPath {
  const char* name;
  std::vector<std::string> presses;  // captions pressed in turn, back to the main menu
  friend std::ostream& operator<<(std::ostream& os, const ReloadPath& p) { return os << p.name; }
};

class ReloadedScreen : public MenuWindowTest, public ::testing::WithParamInterface<ReloadPath> {};

TEST_P(ReloadedScreen, EqualsAFreshStart) {
  const std::string menu =
      "[MainMenu0]\nCaption=Read me\nLink=x\nDescription=What is here\n"
      "[MainMenu1]\nCaption=More\nLink={More}\nDescription=Other things\n"
      "[More0]\nTitle=More things\nCaption=Release notes\nLink=y\nDescription=Changes\n"
      "[More1]\nCaption=Broken link WWW\nLink=z\n[More2]\nCaption=Back\nLink={MainMenu}\n"
      "[Languages]\nEnglish=setup.ini\nDeutsch=de.ini\n";
  folder.Write("de.ini", menu);
  Start(menu);
  MoveTo(20, 330);
  const auto fresh = Screen();
  for (const std::string& caption : GetParam().presses) {
    MoveOnto(caption);
    Click();
  }
  MoveTo(20, 330);
  ASSERT_EQ(form->MenuName(), "MainMenu");
  const auto now = Screen();
  int differing = 0;
  for (std::size_t i = 0; i < now.size(); ++i) differing += now[i] != fresh[i];
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, ReloadedScreen,
                         ::testing::Values(ReloadPath{"MoreThenBack", {"More", "Back"}},
                                           ReloadPath{"LanguageThenBack", {"Deutsch", "English"}},
                                           ReloadPath{"MoreInAnotherLanguage",
                                                      {"Deutsch", "More", "Back", "English"}}),
                         [](const auto& info) { return info.param.name; });

// The window on a scaled desktop: everything the picture shows, s times as
// large, with the layout of scale 1; the pointer found by where it is.
class ScaledWindow : public MenuWindowTest, public ::testing::WithParamInterface<double> {
 protected:
  // A place or length in picture pixels on the screen, as the window scales it.
  int S(int picture) const { return static_cast<int>(std::lround(picture * scale)); }
  // The pointer onto a picture-pixel place.
  void MoveToPicture(int x, int y) { MoveTo(S(x), S(y)); }
  // The first and last screen rows with red in the description box, from the
  // box's top, with the first entry highlighted.
  std::pair<int, int> DescriptionRows() {
    MoveToPicture(85, 128);
    const int left = S(192), top = S(82), width = S(345) - left, height = S(211) - top;
    const int line = S(272), lineRight = S(274);
    const auto rows = RedPerRow(left, top, width, height);
    const auto lineRows = RedPerRow(line, top, lineRight - line, height);
    int first = -1, last = -1;
    for (int j = 0; j < height; ++j) {
      if (rows[j] - lineRows[j] <= 0) continue;  // nothing but the vertical line
      if (first < 0) first = j;
      last = j;
    }
    return {first, last};
  }
  static constexpr const char* kMenu =
      "[MainMenu0]\nCaption=Go there\nLink={Sub}\nDescription=What is on this disc, and how "
      "to install it, from here or from the web.\n"
      "[MainMenu1]\nCaption=Broken\nLink=missing.doc\n"
      "[Sub0]\nTitle=The sub-menu\nCaption=Back\nLink={MainMenu}\n"
      "[Languages]\nEnglish=setup.ini\nDeutsch=setup.ini\n";
};

TEST_P(ScaledWindow, ShowsTheLayoutOfScaleOneScaledAndFindsThePointerByPlace) {
  // The layout and the panel's text at scale 1, to compare with.
  Start(kMenu);
  std::vector<EntryLabel> unscaled = form->Labels();
  std::vector<TSize> unscaledSizes;
  for (const EntryLabel& l : unscaled) unscaledSizes.push_back(surface->LabelSize(l.Id));
  const auto [first1, last1] = DescriptionRows();
  int boxWidth1 = 0;
  shell.result = 2;
  WhenBoxOpen([&] {
    if (Fl_Window* b = OpenMessageBox()) boxWidth1 = b->w();
    KeyStroke(fl_display, XK_Escape);
  });
  MoveToPicture(85, 158);
  Click();  // "Broken": its error box
  TearDown();

  scale = GetParam();
  Start(kMenu);
  EXPECT_EQ(surface->window()->w(), S(400));
  EXPECT_EQ(surface->window()->h(), S(350));
  // The menu logic sees picture pixels: the same places, the same sizes up to
  // rounding and the few percent by which a face's hinted widths differ between sizes.
  ASSERT_EQ(form->Labels().size(), unscaled.size());
  for (std::size_t i = 0; i < unscaled.size(); ++i) {
    const EntryLabel& l = form->Labels()[i];
    const TSize size = surface->LabelSize(l.Id);
    const int slack = 1 + unscaledSizes[i].Width / 20;
    EXPECT_LE(std::abs(l.Left - unscaled[i].Left), slack) << l.Caption;
    EXPECT_EQ(l.Top, unscaled[i].Top) << l.Caption;
    EXPECT_LE(std::abs(size.Width - unscaledSizes[i].Width), slack) << l.Caption;
    EXPECT_LE(std::abs(size.Height - unscaledSizes[i].Height), 1) << l.Caption;
    // Its widget stands at the scaled place, and what the logic measured covers it.
    Fl_Widget* w = surface->Label(l.Id);
    EXPECT_EQ(w->x(), S(l.Left)) << l.Caption;
    EXPECT_EQ(w->y(), S(l.Top)) << l.Caption;
    EXPECT_LE(w->w(), S(size.Width)) << l.Caption;
    EXPECT_LE(w->h(), S(size.Height)) << l.Caption;
  }
  // The first entry's red text fills its scaled rectangle and nothing left of it.
  Fl_Widget* go = LabelWidget("Go there");
  int inside = 0, leftOf = 0;
  for (int n : RedPerRow(go->x(), go->y(), go->w(), go->h())) inside += n;
  for (int n : RedPerRow(S(40), go->y(), go->x() - 2 - S(40), go->h())) leftOf += n;
  EXPECT_GT(inside, static_cast<int>(150 * scale * scale));
  EXPECT_EQ(leftOf, 0);
  // Language entries end 16 picture pixels from the right edge, at most a pixel off.
  for (const char* caption : {"English", "Deutsch"}) {
    Fl_Widget* w = LabelWidget(caption);
    EXPECT_LE(w->x() + w->w(), S(384)) << caption;
    EXPECT_GE(w->x() + w->w(), S(384) - S(2)) << caption;
  }

  // Hover by place: the entry highlights, the panel and the connector show at their scaled places.
  EXPECT_FALSE(RedAt(S(273), S(300)));
  const auto [first, last] = DescriptionRows();
  EXPECT_EQ(Highlighted(), "Go there");
  EXPECT_TRUE(RedAt(S(272) + 1, S(300)));  // the vertical line, below the description box
  const EntryLabel& goLabel =
      *std::find_if(form->Labels().begin(), form->Labels().end(),
                    [](const EntryLabel& l) { return l.Caption == "Go there"; });
  const TSize goSize = surface->LabelSize(goLabel.Id);
  const int lineLeft = goLabel.Left + goSize.Width + 16, lineTop = goLabel.Top + goSize.Height / 2;
  EXPECT_TRUE(RedAt(S(lineLeft) + 1, S(lineTop) + S(2) / 2));
  EXPECT_TRUE(RedAt(S(271), S(lineTop) + S(2) / 2));
  EXPECT_FALSE(RedAt(S(lineLeft - 3), S(lineTop) + S(2) / 2));  // the gap
  EXPECT_TRUE(RedAt(S(272) + 1, S(103)));
  // The description's lines: as many as at scale 1 (a text that no scale's
  // face makes wrap differently), scaled, and centred as there.
  ASSERT_GE(first, 0);
  ASSERT_GE(first1, 0);
  EXPECT_NEAR(last - first, (last1 - first1) * scale, 4 * scale);
  EXPECT_NEAR(first, first1 * scale, 4 * scale);
  // Over the background, nothing is highlighted and the panel goes.
  MoveToPicture(20, 330);
  EXPECT_EQ(Highlighted(), "<none>");
  EXPECT_FALSE(RedAt(S(272) + 1, S(300)));

  // The error box is scaled as the window is.
  shell.result = 2;
  int boxWidth = 0;
  WhenBoxOpen([&] {
    if (Fl_Window* b = OpenMessageBox()) boxWidth = b->w();
    KeyStroke(fl_display, XK_Escape);
  });
  MoveToPicture(85, 158);
  EXPECT_EQ(Highlighted(), "Broken");
  Click();
  ASSERT_GT(boxWidth1, 0);
  EXPECT_NEAR(boxWidth, boxWidth1 * scale, 0.04 * boxWidth1 * scale + 4);

  // Presses by place: into the sub-menu, back, and the Exit entry closes the window.
  MoveToPicture(85, 128);
  Click();
  ASSERT_EQ(form->MenuName(), "Sub");
  MoveToPicture(115, 156);  // "Back", bold, at 109, 150
  EXPECT_EQ(Highlighted(), "Back");
  Click();
  ASSERT_EQ(form->MenuName(), "MainMenu");
  MoveToPicture(85, 186);  // the Exit entry at 80, 180
  EXPECT_EQ(Highlighted(), "Exit");
  Click();
  EXPECT_FALSE(surface->window()->shown());
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledWindow, ::testing::Values(1.0, 1.25, 1.5, 2.0),
                         [](const auto& info) {
                           return "Percent" + std::to_string(std::lround(info.param * 100));
                         });

}  // namespace
}  // namespace brenvale::test

// The menu logic's pointer routing, with plain events and no display: the
// shared table of pointer cases, then what only a test surface can stage.
#include <algorithm>
#include <iterator>

#include "MenuFixture.h"
#include "PointerCases.h"
#include "menu/MadeUpMoves.h"

#ifndef BRENVALE_SOURCE_DIR
#define BRENVALE_SOURCE_DIR "."
#endif

namespace brenvale::test {
namespace {

class Pointer : public MenuFixture {
 protected:
  void SetUp() override {
    surface.clientWidth = kPointerPictureWidth;
    surface.clientHeight = kPointerPictureHeight;
    Start(kPointerSetup);
  }
  // Where a target of the menu shown now lies; a target not on show fails the test.
  PicturePoint Point(const std::string& target) {
    PicturePoint p{0, 0};
    if (!PointOf(*form, target, p)) ADD_FAILURE() << "no " << target;
    return p;
  }
  void MoveTo(const std::string& target) {
    at = Point(target);
    form->PointerMoved(at.x, at.y);
  }
  void Press(PointerButton b) { form->ButtonDown(b, at.x, at.y); }
  void Release(PointerButton b) { form->ButtonUp(b, at.x, at.y); }
  int SiteOpens() const {
    return static_cast<int>(std::count_if(shell.opened.begin(), shell.opened.end(),
                                          [](const auto& o) { return o.first == kSite; }));
  }
  static constexpr const char* kSite = "https://example.org/";
  PicturePoint at{0, 0};
};

TEST_F(Pointer, CasesOfTheSharedTable) {
  const std::vector<PointerCase> cases = ReadPointerCases(BRENVALE_SOURCE_DIR);
  ASSERT_FALSE(cases.empty());
  for (const PointerCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell.opened.clear();
    Start();
    for (const PointerStep& s : c.steps) {
      switch (s.kind) {
        case PointerStep::Kind::Move:
          MoveTo(s.target);
          break;
        case PointerStep::Kind::Press:
          if (!s.target.empty()) at = Point(s.target);  // no move reported before it
          Press(s.button);
          break;
        case PointerStep::Kind::Release:
          if (!s.target.empty()) at = Point(s.target);
          Release(s.button);
          break;
        case PointerStep::Kind::Key:
          form->KeyDown(s.key, 0);
          break;
        case PointerStep::Kind::Leave:
          // Off the window with no button held, the system reports no move.
          at = Point("outside");
          break;
        case PointerStep::Kind::MadeUp:
          break;  // the layers hand none over
      }
    }
    EXPECT_EQ(HighlightOf(*form), c.highlighted);
    EXPECT_EQ(SiteOpens(), c.siteOpens);
    EXPECT_EQ(static_cast<int>(shell.opened.size()) - SiteOpens(), c.shellOpens);
    EXPECT_EQ(form->MenuName(), c.menu);
  }
}

TEST_F(Pointer, TheHotspotsOfTheSmallPictureLieOutsideAndTakeNothing) {
  surface.clientWidth = geometry::kWindowWidth;
  surface.clientHeight = geometry::kWindowHeight;
  Start();
  // Where Shape2 would begin, and where Shape1 would, past the right edge.
  for (const PicturePoint p : {PicturePoint{40, 349}, PicturePoint{450, 300}}) {
    form->PointerMoved(p.x, p.y);
    form->ButtonDown(PointerButton::Right, p.x, p.y);
    form->ButtonUp(PointerButton::Right, p.x, p.y);
    EXPECT_EQ(form->ShapeAt(p.x, p.y), PointerShape::Arrow);
  }
  // 349 is the last row of the window: the background there, and not Shape2.
  form->PointerMoved(40, 362);
  form->ButtonDown(PointerButton::Middle, 40, 362);
  form->ButtonUp(PointerButton::Middle, 40, 362);
  EXPECT_TRUE(shell.opened.empty());
}

// A hotspot that the window's bottom edge cuts acts up to the window's last
// row: Shape2 begins at row 362, the last row of a window 363 high and the
// first row past a window 362 high. The same along the right edge for Shape1,
// which begins at column 448.
TEST_F(Pointer, AHotspotCutByTheWindowsEdgeActsUpToItsLastRowOrColumn) {
  struct Case {
    int width, height, x, y;
    bool opens;
  } cases[] = {
      {400, 363, 40, 362, true},
      {400, 362, 40, 362, false},
      {449, 350, 448, 300, true},
      {448, 350, 448, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    surface.clientWidth = c.width;
    surface.clientHeight = c.height;
    Start();
    shell.opened.clear();
    form->PointerMoved(c.x, c.y);
    form->ButtonDown(PointerButton::Left, c.x, c.y);
    form->ButtonUp(PointerButton::Left, c.x, c.y);
    EXPECT_EQ(!shell.opened.empty(), c.opens);
    EXPECT_EQ(form->ShapeAt(c.x, c.y), c.opens ? PointerShape::Hand : PointerShape::Arrow);
  }
}

TEST_F(Pointer, TheHandShowsOverWhatActsAndFollowsTheCapture) {
  const PicturePoint alpha = Point("item0"), shape = Point("shape1");
  EXPECT_EQ(form->ShapeAt(alpha.x, alpha.y), PointerShape::Hand);
  EXPECT_EQ(form->ShapeAt(shape.x, shape.y), PointerShape::Hand);
  EXPECT_EQ(form->ShapeAt(20, 300), PointerShape::Arrow);
  // A left press on the hotspot keeps the hand wherever the pointer goes.
  MoveTo("shape1");
  Press(PointerButton::Left);
  EXPECT_EQ(surface.captures, 1);
  EXPECT_EQ(form->ShapeAt(20, 300), PointerShape::Hand);
  form->ButtonUp(PointerButton::Left, 20, 300);
  EXPECT_EQ(surface.releases, 1);
  EXPECT_EQ(form->ShapeAt(20, 300), PointerShape::Arrow);
  // The title acts on nothing: the arrow. So does the description box.
  form->ShowMenu("setup.ini", "Sub");
  const PicturePoint title = Point("title");
  EXPECT_EQ(form->ShapeAt(title.x, title.y), PointerShape::Arrow);
}

TEST_F(Pointer, AnErrorBoxEndsTheCapture) {
  Start("[MainMenu0]\nCaption=No link\n[MainMenu1]\nCaption=Other\nLink=x.txt\n");
  MoveTo("item0");
  Press(PointerButton::Left);
  ASSERT_EQ(surface.appErrorBoxes, (std::vector<std::string>{"Range check error."}));
  EXPECT_EQ(surface.releases, 1);
  // The button is still down, but the moves go by place again.
  MoveTo("item1");
  EXPECT_EQ(HighlightOf(*form), "Other");
  Release(PointerButton::Left);
  EXPECT_TRUE(shell.opened.empty());
}

TEST_F(Pointer, TheSystemTakingThePointerEndsTheCapture) {
  MoveTo("item0");
  Press(PointerButton::Left);
  form->CaptureLost();
  MoveTo("item2");
  EXPECT_EQ(HighlightOf(*form), "Gamma");
}

TEST_F(Pointer, EventsThatArriveWhileAHandlerRunsComeAfterItInOrder) {
  // A move over the background and a press there arrive from inside the
  // panel's change: they wait for the move that changed it, then run.
  std::vector<std::string> seen;
  surface.duringPanelChange = [&] {
    seen.push_back(HighlightOf(*form));
    surface.duringPanelChange = nullptr;
    form->PointerMoved(20, 300);
    form->ButtonDown(PointerButton::Left, 20, 300);
    seen.push_back(HighlightOf(*form));  // nothing of them has run yet
  };
  MoveTo("item0");
  EXPECT_EQ(seen, (std::vector<std::string>{"Alpha", "Alpha"}));
  EXPECT_EQ(HighlightOf(*form), "none");
  EXPECT_FALSE(surface.panelVisible);
  EXPECT_EQ(surface.captures, 1);  // the press on the background took the pointer
  // In order: a move onto an entry and a press there, both from inside a
  // handler, open that entry and no other.
  form->ButtonUp(PointerButton::Left, 20, 300);
  const PicturePoint gamma = Point("item2");
  surface.duringPanelChange = [&] {
    surface.duringPanelChange = nullptr;
    form->PointerMoved(gamma.x, gamma.y);
    form->ButtonDown(PointerButton::Right, gamma.x, gamma.y);
  };
  MoveTo("item0");
  EXPECT_EQ(HighlightOf(*form), "Gamma");
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0].first, "/media/disc/gamma.txt");
}

TEST_F(Pointer, NothingReachesTheMenuWhileABoxIsOpen) {
  Start("[MainMenu0]\nCaption=No link\n[MainMenu1]\nCaption=Other\nLink=x.txt\n");
  const PicturePoint other = Point("item1");
  surface.duringBox = [&] {
    form->PointerMoved(other.x, other.y);
    form->ButtonDown(PointerButton::Left, other.x, other.y);
    form->KeyDown(vkDown, 0);
  };
  MoveTo("item0");
  Press(PointerButton::Left);
  ASSERT_EQ(surface.appErrorBoxes.size(), 1u);
  EXPECT_EQ(HighlightOf(*form), "No link");
  EXPECT_TRUE(shell.opened.empty());
}

TEST_F(Pointer, NothingReachesTheMenuOnceTheWindowCloses) {
  MoveTo("exit");
  Press(PointerButton::Left);
  EXPECT_EQ(surface.closes, 1);
  // The window may still deliver what was queued before it went.
  MoveTo("item0");
  Press(PointerButton::Left);
  form->KeyDown(vkEscape, 0);
  EXPECT_EQ(HighlightOf(*form), "Exit");
  EXPECT_TRUE(shell.opened.empty());
  EXPECT_EQ(surface.closes, 1);
}

TEST_F(Pointer, ControlsFollowThePanel) {
  auto horz = [&] { return form->Controls()[5]; };
  EXPECT_FALSE(horz().visible);
  MoveTo("item0");  // Alpha, 45 x 24 at 80, 120, with a description
  const Control line = horz();
  EXPECT_TRUE(line.visible);
  EXPECT_EQ(line.rect.left, 80 + 45 + 16);
  EXPECT_EQ(line.rect.top, 120 + 12);
  EXPECT_EQ(line.rect.width, 272 - (80 + 45 + 16));
  EXPECT_TRUE(form->Controls()[3].visible);  // the description box
  MoveTo("item2");                           // Gamma: no description
  EXPECT_FALSE(horz().visible);
  EXPECT_FALSE(form->Controls()[3].visible);
}

TEST(MadeUpMovesTest, AMoveToTheRestingPlaceIsTheSystemsUnlessThePointerLeftForReal) {
  // (what happens, x, y, away, the move is the pointer's own)
  enum Step { Move, LeaveAway, LeaveCovered, Button };
  struct Case {
    Step step;
    int x, y;
    bool own;
  };
  MadeUpMoves moves;
  const Case cases[] = {
      {Move, 10, 10, true},    // the first move
      {Move, 10, 10, false},   // child windows changed under the resting pointer
      {Move, 11, 10, true},    {LeaveCovered, 0, 0, false},
      {Move, 11, 10, false},   // the window that came over it went
      {LeaveAway, 0, 0, false},
      {Move, 11, 10, true},    // it left and came back to the same place
      {Move, 11, 10, false},   {Button, 30, 40, false},
      {Move, 30, 40, false},   // a press there was already a move there
      {Move, 31, 40, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    switch (c.step) {
      case Move:
        EXPECT_EQ(moves.Take(c.x, c.y), c.own) << "step " << i;
        break;
      case LeaveAway:
      case LeaveCovered:
        moves.Left(c.step == LeaveAway);
        break;
      case Button:
        moves.At(c.x, c.y);
        break;
    }
  }
}

}  // namespace
}  // namespace brenvale::test

/*
 * Builds a menu form over a fake surface from short setup texts and checks the labels that come
 * out: place, size, style, role, action code and order of destruction. Most tests hand a text to
 * Start, which leaves the form and the surface ready, and then compare the form's labels or the
 * surface's live ones with numbers worked out by hand for a window 400 pixels wide. The tests at
 * the end need no form and call the shared geometry and menu rules directly.
 */
#include "MenuFixture.h"
#include "menu/MenuShape.h"

namespace brenvale::test {
namespace {

using Layout = MenuFixture;
using Strings = std::vector<std::string>;

// One expected label. The list is in creation order, which is also the order of the surface's live
// labels and of the form's controls after the fixed ones.
struct Placed {
  std::string caption;
  int left, top, size;
  TFontStyles style;
  bool acts;  // hand cursor, in the navigation list
};

// Checks one label from two sides: what the surface was asked to draw, and whether the form's
// control at the same position shows a hand. The size assertions come first because the loop
// indexes all three lists with the same i. A failed ASSERT leaves this helper but not the calling
// test, which goes on with its own checks.
void ExpectLabels(const FakeSurface& surface, const TMainForm& form,
                  const std::vector<Placed>& expected) {
  const auto alive = surface.Alive();
  ASSERT_EQ(alive.size(), expected.size());
  const std::vector<Control> controls = form.Controls();  // six fixed ones, then the labels
  ASSERT_EQ(controls.size(), 6 + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const LabelSpec& s = alive[i]->spec;
    const Placed& e = expected[i];
    EXPECT_EQ(s.caption, e.caption) << i;
    EXPECT_EQ(s.left, e.left) << e.caption;
    EXPECT_EQ(s.top, e.top) << e.caption;
    EXPECT_EQ(s.size, e.size) << e.caption;
    EXPECT_EQ(s.style, e.style) << e.caption;
    EXPECT_EQ(controls[6 + i].hand, e.acts) << e.caption;
  }
}

// Items step down 30 pixels from 120, and Exit takes the next step, 210, in the smaller bold type.
// Languages form their own column from 100 in steps of 20, aligned at the right: "English" is 7
// characters, so 42 pixels wide, and starts at 342.
TEST_F(Layout, PlainLayoutWithLanguageColumn) {
  Start(Items("MainMenu", {"One", "Two", "Three"}) + "[Languages]\nEnglish=setup.ini\nFr=fr.ini\n");
  // Canvas: 6 px a character at 10 points; W - w - 16.
  ExpectLabels(surface, *form,
               {{"One", 80, 120, 16, 0, true},
                {"Two", 80, 150, 16, 0, true},
                {"Three", 80, 180, 16, 0, true},
                {"Exit", 80, 210, 10, fsBold, true},
                {"English", 400 - 42 - 16, 100, 10, 0, true},
                {"Fr", 400 - 12 - 16, 120, 10, 0, true}});
  EXPECT_EQ(NavigationCaptions(), (Strings{"One", "Two", "Three", "Exit", "English", "Fr"}));
  EXPECT_EQ(surface.canvasPoints, 10);
}

// The title takes the place and size that the first item has in the plain layout. The items then
// move right to 109, turn small and bold, and follow 24 pixels apart from 150. The title is a
// label without an action, so it must stay out of the navigation list.
TEST_F(Layout, TitledLayoutHasTitleLabelAndNoExit) {
  Start(
      "[MainMenu0]\nCaption=One\nTitle=Welcome\n[MainMenu1]\nCaption=Two\n"
      "[Languages]\nEnglish=setup.ini\n");
  ExpectLabels(surface, *form,
               {{"Welcome", 80, 120, 16, 0, false},
                {"One", 109, 150, 10, fsBold, true},
                {"Two", 109, 174, 10, fsBold, true},
                {"English", 400 - 42 - 16, 100, 10, 0, true}});
  EXPECT_EQ(NavigationCaptions(), (Strings{"One", "Two", "English"}));
  EXPECT_EQ(form->Labels()[0].Tag, kNoAction);
}

// A Tag holds either a fixed code or the address of the label's record as an integer. Exit has a
// label but no record, so from there on the two lists are out of step: label 2 belongs to record
// 1.
TEST_F(Layout, ActionCodes) {
  Start(Items("MainMenu", {"One"}) + "[Languages]\nEn=setup.ini\n");
  const auto& labels = form->Labels();
  EXPECT_EQ(labels[0].Tag, reinterpret_cast<std::intptr_t>(form->ItemList()[0].Item.get()));
  EXPECT_EQ(labels[1].Tag, kCloseWindow);
  EXPECT_EQ(labels[2].Tag, reinterpret_cast<std::intptr_t>(form->ItemList()[1].Item.get()));
  // A record's address has to fall in the range set aside for items, or its Tag could be read as a
  // fixed code.
  EXPECT_GE(labels[0].Tag, kFirstItemTag);
}

// Index counts within a role, so the first language is 0 even though its record follows the items
// in ItemList. ItemOf has to make up that difference.
TEST_F(Layout, EveryLabelKnowsItsRoleAndItsRecord) {
  using Role = EntryLabel::Role;
  struct Expected {
    Role role;
    int index;
  };
  // Captures by reference and asks the form for its labels at each call, so the same check serves
  // both menus started below.
  const auto check = [&](const std::vector<Expected>& expected) {
    const auto& labels = form->Labels();
    ASSERT_EQ(labels.size(), expected.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].Kind, expected[i].role) << labels[i].Caption;
      EXPECT_EQ(labels[i].Index, expected[i].index) << labels[i].Caption;
      const TSetupItem* item = form->ItemOf(labels[i]);
      if (expected[i].role == Role::Item || expected[i].role == Role::Language) {
        // The model's record is the one the action code refers to.
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(item), labels[i].Tag) << labels[i].Caption;
      } else {
        EXPECT_EQ(item, nullptr) << labels[i].Caption;
      }
    }
  };
  Start(Items("MainMenu", {"One", "Two"}) + "[Languages]\nEn=setup.ini\nDe=de.ini\n");
  check({{Role::Item, 0},
         {Role::Item, 1},
         {Role::Exit, 0},
         {Role::Language, 0},
         {Role::Language, 1}});
  EXPECT_EQ(ItemOf("De").Link, "#de.ini");
  Start("[MainMenu0]\nCaption=One\nTitle=T\n[Languages]\nEn=setup.ini\n");
  check({{Role::Title, 0}, {Role::Item, 0}, {Role::Language, 0}});
}

// With no items, Exit moves up into the first item's place instead of leaving a gap.
TEST_F(Layout, EmptyMenuHasExitAloneAt80By120) {
  Start("[Languages]\nEn=setup.ini\n");
  ExpectLabels(surface, *form,
               {{"Exit", 80, 120, 10, fsBold, true}, {"En", 400 - 12 - 16, 100, 10, 0, true}});
}

// Places are computed without regard to the window's size: the last item lands at 450, Exit at
// 480, and the wide language at -96. All 14 entries (12 items, Exit, one language) still take part
// in navigation.
TEST_F(Layout, NothingScrollsOrIsCut) {
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("Item " + std::to_string(i));
  const std::string wide(80, 'W');  // 480 px on the canvas: begins left of the window
  Start(Items("MainMenu", many) + "[Languages]\n" + wide + "=x.ini\n");
  EXPECT_EQ(form->Labels()[11].Top, 120 + 30 * 11);
  EXPECT_EQ(form->Labels()[12].Top, 120 + 30 * 12);  // Exit, below the window
  EXPECT_EQ(form->Labels()[13].Left, 400 - 480 - 16);
  EXPECT_EQ(form->Navigation().size(), 14u);
}

TEST_F(Layout, LanguageLeftOfMinusOneIsCentred) {
  // 385 px wide at 10 points gives W - w - 16 = -1, which asks for centring.
  surface.charWidth[{10, false}] = 5;
  // At 5 pixels a character, 77 characters are 385 wide and give -1, so the label is centred at 7.
  // One character fewer is 380 wide and gives 4, which is used as it is.
  Start("[Languages]\n" + std::string(77, 'x') + "=a.ini\n" + std::string(76, 'y') + "=b.ini\n");
  EXPECT_EQ(form->Labels()[1].Left, (400 - 385) / 2);
  EXPECT_EQ(form->Labels()[2].Left, 400 - 380 - 16);
}

// Ampersands count as ordinary characters in the measured width: "A&&B" is 4 characters, 24
// pixels, and starts at 360, although a caption drawn with accelerators would be narrower.
TEST_F(Layout, AmpersandIsMeasuredOnTheCanvas) {
  Start("[Languages]\nA&&B=a.ini\n&Fr=b.ini\n");
  EXPECT_EQ(form->Labels()[1].Left, 400 - 4 * 6 - 16);
  EXPECT_EQ(form->Labels()[2].Left, 400 - 3 * 6 - 16);
}

TEST_F(Layout, TeardownDestroysEveryLabelNewestFirst) {
  Start(Items("MainMenu", {"A"}) + "[Languages]\nEn=setup.ini\n");
  // Drops the entries from the first load, so that the log holds just what the language switch
  // does.
  surface.log.clear();
  Activate("En");
  const Strings expected = {"destroy 3", "destroy 2", "destroy 1"};
  Strings destroys;
  for (const std::string& e : surface.log) {
    if (e.rfind("destroy", 0) == 0) destroys.push_back(e);
  }
  EXPECT_EQ(destroys, expected);
  // The switch names the same file, so three new labels stand in place of the three destroyed.
  EXPECT_EQ(surface.Alive().size(), 3u);
}

// The rules that loading, the highlight, the accessible model and the
// checker share, each stated once.
TEST(MenuRules, ConnectorOverlapAndOnScreen) {
  namespace g = geometry;
  // From 16 pixels right of the label, at its middle, to the vertical line.
  const g::Rect c = g::Connector({80, 120, 60, 25});
  // 80 + 60 + 16 = 156; the top is 120 + 25 / 2 = 132, with the half pixel dropped.
  EXPECT_EQ(c.left, 156);
  EXPECT_EQ(c.top, 132);
  EXPECT_EQ(c.width, g::kVertLine.left - 156);
  EXPECT_EQ(c.height, look::kLineThickness);
  EXPECT_LE(g::Connector({80, 120, 200, 25}).width, 0);  // reaches the line: none drawn
  struct {
    g::Rect a, b;
    bool overlap;
  } pairs[] = {
      {{0, 0, 10, 10}, {9, 9, 5, 5}, true},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, false},  // touching edges share no pixel
      {{0, 0, 10, 10}, {0, 10, 5, 5}, false},
      {{0, 0, 0, 10}, {0, 0, 10, 10}, false},  // no width: nothing to share
  };
  // Each pair is tried both ways round, since the answer must not depend on the order of the
  // arguments.
  for (const auto& p : pairs) {
    EXPECT_EQ(g::Overlap(p.a, p.b), p.overlap);
    EXPECT_EQ(g::Overlap(p.b, p.a), p.overlap);
  }
  struct {
    g::Rect r;
    bool on;
  } places[] = {
      {{0, 0, 1, 1}, true},
      {{399, 349, 5, 5}, true},
      {{400, 0, 5, 5}, false},
      {{-5, 0, 5, 5}, false},
      {{-5, 0, 6, 5}, true},
      {{0, 350, 5, 5}, false},
      {{2147483000, 0, 2000, 5}, false},  // far out: no wrap-around into the window
  };
  // Right and bottom edges are exclusive: in 400 by 350, a corner at (399, 349) shares one pixel
  // and one at 400 shares none. In the last row left plus width passes the largest int.
  for (const auto& p : places) EXPECT_EQ(g::OnScreen(p.r, 400, 350), p.on) << p.r.left;
}

// A menu exists when its section 0 has a caption; a title alone is not enough. TitleItem gives the
// number of the first item with a title, so A yields 1 and not 2, and npos when the menu has none
// before its end.
TEST(MenuRules, WhenAMenuExistsAndWhereItsTitleComesFrom) {
  const IniFile ini = IniFile::Parse(
      "[A0]\nCaption=One\n[A1]\nCaption=Two\nTitle=First\n[A2]\nCaption=Three\nTitle=Second\n"
      "[B0]\nTitle=No caption\n[C0]\nCaption=Only\n[C1]\nTitle=After the end\n");
  EXPECT_TRUE(MenuExists(ini, "A"));
  EXPECT_TRUE(MenuExists(ini, "a"));  // letter case ignored
  EXPECT_FALSE(MenuExists(ini, "B"));
  EXPECT_FALSE(MenuExists(ini, "D"));
  EXPECT_EQ(TitleItem(ini, "A"), 1u);
  EXPECT_EQ(TitleItem(ini, "B"), std::string::npos);
  EXPECT_EQ(TitleItem(ini, "C"), std::string::npos);  // [C1] is past the menu's end
  EXPECT_EQ(ItemSection("Menu", 12), "Menu12");
}

}  // namespace
}  // namespace brenvale::test

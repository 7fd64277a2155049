#include "MenuFixture.h"

namespace brenvale::test {
namespace {

using Layout = MenuFixture;
using Strings = std::vector<std::string>;

struct Placed {
  std::string caption;
  int left, top, size;
  TFontStyles style;
  bool acts;  // hand cursor, in the navigation list
};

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

TEST_F(Layout, ActionCodes) {
  Start(Items("MainMenu", {"One"}) + "[Languages]\nEn=setup.ini\n");
  const auto& labels = form->Labels();
  EXPECT_EQ(labels[0].Tag, reinterpret_cast<std::intptr_t>(form->ItemList()[0].Item.get()));
  EXPECT_EQ(labels[1].Tag, kCloseWindow);
  EXPECT_EQ(labels[2].Tag, reinterpret_cast<std::intptr_t>(form->ItemList()[1].Item.get()));
  EXPECT_GE(labels[0].Tag, kFirstItemTag);
}

TEST_F(Layout, EveryLabelKnowsItsRoleAndItsRecord) {
  using Role = EntryLabel::Role;
  struct Expected {
    Role role;
    int index;
  };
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

TEST_F(Layout, EmptyMenuHasExitAloneAt80By120) {
  Start("[Languages]\nEn=setup.ini\n");
  ExpectLabels(surface, *form,
               {{"Exit", 80, 120, 10, fsBold, true}, {"En", 400 - 12 - 16, 100, 10, 0, true}});
}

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
  Start("[Languages]\n" + std::string(77, 'x') + "=a.ini\n" + std::string(76, 'y') + "=b.ini\n");
  EXPECT_EQ(form->Labels()[1].Left, (400 - 385) / 2);
  EXPECT_EQ(form->Labels()[2].Left, 400 - 380 - 16);
}

TEST_F(Layout, AmpersandIsMeasuredOnTheCanvas) {
  Start("[Languages]\nA&&B=a.ini\n&Fr=b.ini\n");
  EXPECT_EQ(form->Labels()[1].Left, 400 - 4 * 6 - 16);
  EXPECT_EQ(form->Labels()[2].Left, 400 - 3 * 6 - 16);
}

TEST_F(Layout, TeardownDestroysEveryLabelNewestFirst) {
  Start(Items("MainMenu", {"A"}) + "[Languages]\nEn=setup.ini\n");
  surface.log.clear();
  Activate("En");
  const Strings expected = {"destroy 3", "destroy 2", "destroy 1"};
  Strings destroys;
  for (const std::string& e : surface.log) {
    if (e.rfind("destroy", 0) == 0) destroys.push_back(e);
  }
  EXPECT_EQ(destroys, expected);
  EXPECT_EQ(surface.Alive().size(), 3u);
}

}  // namespace
}  // namespace brenvale::test

// The accessible model of the menu, without a display: what a reader finds
// in each menu, the events a change tells it, and the two actions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "menu/Accessible.h"

namespace brenvale::test {
namespace {

namespace a = accessible;
using K = a::Event::Kind;

// The keys cover the odd cases. "&&" and a tab in the description must read as "&" and a space,
// SETUP.INI differs in letter case from the name the language in use goes by, and [More0] has both
// a title, which becomes a heading, and an item with an empty link.
const char kSetup[] =
    "[MainMenu0]\nCaption=&Read me\nLink=Readme.txt\nDescription=Fish &&\tchips &now\n"
    "[MainMenu1]\nCaption=More\nLink={More}\n"
    "[More0]\nTitle=And &more\nCaption=Broken\nLink=\n"
    "[More1]\nCaption=Back\nLink={MainMenu}\n"
    "[Languages]\nEnglish=SETUP.INI\nDeutsch=de.ini\n";
// It has no [More...] section, so a switch to it from the sub-menu leaves only the Exit entry,
// here "Ende", and the two languages. The tests rely on that: Tab from "Deutsch" then wraps round
// to "Ende", not to "Lies mich".
const char kGerman[] =
    "[MainMenu0]\nCaption=Lies mich\nLink=Readme.txt\n"
    "[Languages]\nEnglish=setup.ini\nDeutsch=de.ini\n"
    "[Dictionary]\nExit=Ende\n";

class AccessibleTest : public MenuFixture {
 protected:
  void SetUp() override {
    WriteSetupFile("de.ini", kGerman);
    Start(kSetup);
  }
  // Builds a fresh model from the form, the surface and `window` at each call, so a test changes
  // the state and calls it again. A model taken earlier keeps the old state, which is what Changes
  // compares against.
  a::Menu Now() { return a::Describe(*form, surface, window); }
  // The result refers into `m`. With a temporary, as in ItemNamed(Now(), ...), it is valid only to
  // the end of that full expression, so copy out what is needed later, as IdOf does with the id.
  const a::Item& ItemNamed(const a::Menu& m, const std::string& name) {
    for (const a::Item& i : m.items) {
      if (i.name == name) return i;
    }
    // There is no item to refer to, so a wrong name ends the test here as a failure.
    throw std::logic_error("no item " + name);
  }
  LabelId IdOf(const std::string& name) { return ItemNamed(Now(), name).id; }
  // Gives all checked names, not just the first, so that a comparison with a list of one also
  // proves that no second language is checked.
  std::vector<std::string> Checked() {
    std::vector<std::string> out;
    for (const a::Item& i : Now().items) {
      if (i.checked) out.push_back(i.name);
    }
    return out;
  }

  // A test plays the window's part by changing this: `holdsFocus` says whether the launcher has
  // the keyboard, `box` whether a message box is open. The name is what the container is called in
  // a menu without a title.
  a::WindowState window{"Brenvale", true, std::nullopt};
};

TEST_F(AccessibleTest, EachItemReadsAsItsLabelShowsIt) {
  struct Want {
    std::string name;
    a::Role role;
    std::string description;
    bool focusable;
  };
  const std::vector<Want> main = {
      {"Read me", a::Role::Button, "Fish & chips now", true},
      {"More", a::Role::Button, "", true},
      {"Exit", a::Role::Button, "", true},
      {"English", a::Role::Language, "", true},
      {"Deutsch", a::Role::Language, "", true},
  };
  // The title comes first as a heading that can't take the focus, and unlike the main menu this
  // titled one has no Exit entry.
  const std::vector<Want> sub = {
      {"And more", a::Role::Heading, "", false},
      {"Broken", a::Role::Button, "", true},
      {"Back", a::Role::Button, "", true},
      {"English", a::Role::Language, "", true},
      {"Deutsch", a::Role::Language, "", true},
  };
  // The order matters: both rows use the same form, and the sub-menu is reached from the main menu
  // by activating "More".
  for (const auto& [menu, container, want] :
       {std::make_tuple("main", "Brenvale", main), std::make_tuple("sub", "And more", sub)}) {
    SCOPED_TRACE(menu);
    if (std::string(menu) == "sub") Activate("More");
    const a::Menu m = Now();
    EXPECT_EQ(m.name, container);
    // Stops the test on a wrong count, since the loop below indexes the items by the wanted
    // position.
    ASSERT_EQ(m.items.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      const a::Item& got = m.items[i];
      // The model keeps the form's label order, so item i must describe label i.
      const EntryLabel& label = form->Labels()[i];
      EXPECT_EQ(got.id, label.Id);
      EXPECT_EQ(got.name, want[i].name);
      EXPECT_EQ(got.role, want[i].role) << want[i].name;
      EXPECT_EQ(got.description, want[i].description) << want[i].name;
      EXPECT_EQ(got.focusable, want[i].focusable) << want[i].name;
      EXPECT_FALSE(got.unavailable);
      EXPECT_EQ(got.extents.left, label.Left);
      EXPECT_EQ(got.extents.top, label.Top);
      EXPECT_EQ(got.extents.width, label.Width);
      EXPECT_EQ(got.extents.height, label.Height);
    }
  }
}

TEST_F(AccessibleTest, TheLanguageInUseIsChecked) {
  // Named in another letter case by its own language line, still the one in use.
  EXPECT_EQ(Checked(), std::vector<std::string>{"English"});
  Activate("More");
  EXPECT_EQ(Checked(), std::vector<std::string>{"English"});
  Activate("Deutsch");
  EXPECT_EQ(Checked(), std::vector<std::string>{"Deutsch"});
  EXPECT_EQ(ItemNamed(Now(), "Ende").role, a::Role::Button);
}

TEST_F(AccessibleTest, TheFocusIsTheHighlightWhileTheWindowHoldsTheKeyboard) {
  EXPECT_EQ(a::FocusOf(Now()), std::optional<LabelId>(0));  // the container
  // With nothing highlighted, Down goes to the first entry.
  Key(vkDown);
  const LabelId first = IdOf("Read me");
  EXPECT_EQ(a::FocusOf(Now()), std::optional<LabelId>(first));
  EXPECT_TRUE(ItemNamed(Now(), "Read me").focused);
  window.holdsFocus = false;
  EXPECT_EQ(a::FocusOf(Now()), std::nullopt);
  EXPECT_FALSE(ItemNamed(Now(), "Read me").focused);
  window.holdsFocus = true;
  // An open box takes the activity from the menu even though the launcher still holds the
  // keyboard: no item has the focus and each is unavailable.
  window.box = a::Box{"Error", "text", "OK"};
  const a::Menu boxed = Now();
  EXPECT_FALSE(boxed.active);
  EXPECT_EQ(a::FocusOf(boxed), std::nullopt);
  for (const a::Item& i : boxed.items) EXPECT_TRUE(i.unavailable) << i.name;
}

// The steps form one continuous story: each acts on the state the one before left, so they can't
// be reordered or dropped singly.
TEST_F(AccessibleTest, EveryChangeTellsTheReaderWhereItIs) {
  const LabelId readMe = IdOf("Read me");
  struct Step {
    std::string what;
    std::function<void()> act;
    // A function, called only after `act`, because the ids of a newly loaded menu don't exist when
    // the table is built.
    std::function<std::vector<a::Event>()> want;
  };
  // Set by the step that opens the box and read by the one that closes it; both lambdas capture it
  // by reference.
  LabelId broken = 0;
  const std::vector<Step> steps = {
      {"nothing changes", [] {}, [] { return std::vector<a::Event>{}; }},
      {"Down", [&] { Key(vkDown); }, [&] { return std::vector<a::Event>{{K::FocusMoved, readMe, ""}}; }},
      {"another window takes the focus", [&] { window.holdsFocus = false; },
       [] { return std::vector<a::Event>{{K::WindowDeactivated, 0, ""}}; }},
      {"a move in the background", [&] { Key(vkDown); }, [] { return std::vector<a::Event>{}; }},
      {"the focus comes back", [&] { window.holdsFocus = true; },
       [&] {
         // The move made in the background was not told then, so the reader now hears of "More",
         // where the highlight stands, and not of "Read me".
         return std::vector<a::Event>{{K::WindowActivated, 0, ""},
                                      {K::FocusMoved, IdOf("More"), ""}};
       }},
      {"Enter on the sub-menu", [&] { Key(vkReturn); },
       [] {
         // A new menu starts without a highlight, so the focus goes to the container, whose id is
         // 0.
         return std::vector<a::Event>{{K::MenuLoaded, 0, "And more"}, {K::FocusMoved, 0, ""}};
       }},
      {"the box opens", [&] {
         // Down skips the heading and highlights "Broken". As the box opens before the next model
         // is taken, this move goes untold until the box closes.
         Key(vkDown);
         broken = form->Highlighted()->Id;
         window.box = a::Box{"Error", "File is corrupt", "OK"};
       },
       [] {
         return std::vector<a::Event>{{K::BoxOpened, 0, "Error"},
                                      {K::WindowDeactivated, 0, ""},
                                      {K::BoxActivated, 0, ""}};
       }},
      {"another window takes the focus from the box", [&] { window.holdsFocus = false; },
       [] { return std::vector<a::Event>{{K::BoxDeactivated, 0, ""}}; }},
      {"nothing changes behind the box", [] {}, [] { return std::vector<a::Event>{}; }},
      {"the box takes the focus back", [&] { window.holdsFocus = true; },
       [] { return std::vector<a::Event>{{K::BoxActivated, 0, ""}}; }},
      {"the box closes", [&] { window.box.reset(); },
       [&] {
         return std::vector<a::Event>{{K::BoxClosed, 0, ""},
                                      {K::WindowActivated, 0, ""},
                                      {K::FocusMoved, broken, ""}};
       }},
      // The switch is heard on the language now in use, in its own words.
      {"a language switch", [&] { Activate("Deutsch"); },
       [&] {
         return std::vector<a::Event>{{K::MenuLoaded, 0, "Brenvale"},
                                      {K::FocusMoved, IdOf("Deutsch"), ""}};
       }},
      {"Tab after the switch", [&] { Key(vkTab); },
       [&] { return std::vector<a::Event>{{K::FocusMoved, IdOf("Ende"), ""}}; }},
  };
  a::Menu before = Now();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    const a::Menu after = Now();
    EXPECT_EQ(a::Changes(before, after), s.want());
    // Each step is compared with the one before it, not with the start.
    before = after;
  }
  // The start: from nothing to the menu on a window with the focus.
  EXPECT_EQ(a::Changes(a::Menu{}, before),
            (std::vector<a::Event>{{K::MenuLoaded, 0, "Brenvale"},
                                   {K::WindowActivated, 0, ""},
                                   {K::FocusMoved, IdOf("Ende"), ""}}));
}

TEST_F(AccessibleTest, AnOpenBoxIsTheActiveWindowWhileTheLauncherHoldsTheKeyboard) {
  window.box = a::Box{"Error", "File is corrupt", "OK"};
  EXPECT_TRUE(Now().boxActive);
  EXPECT_FALSE(Now().active);
  window.holdsFocus = false;
  EXPECT_FALSE(Now().boxActive);
  window.box.reset();
  window.holdsFocus = true;
  EXPECT_FALSE(Now().boxActive);
  EXPECT_EQ(Now().language, "English");
  // A box that opens while another program has the keyboard is told when it gets it.
  window.holdsFocus = false;
  const a::Menu behind = Now();
  window.box = a::Box{"Error", "x", "OK"};
  const a::Menu opened = Now();
  // The window was inactive already and the box doesn't have the keyboard, so neither a
  // deactivation nor an activation is told.
  EXPECT_EQ(a::Changes(behind, opened), (std::vector<a::Event>{{K::BoxOpened, 0, "Error"}}));
  window.holdsFocus = true;
  EXPECT_EQ(a::Changes(opened, Now()), (std::vector<a::Event>{{K::BoxActivated, 0, ""}}));
}

TEST_F(AccessibleTest, AHitFindsTheNewestLabelUnderThePoint) {
  a::Menu m;
  // The first item covers x 10 to 59 and y 10 to 29, the second x 40 to 89 and y 20 to 39. They
  // overlap from (40, 20) to (59, 29), where the later one wins.
  m.items = {{1, a::Role::Button, "a", "", true, false, false, false, true, {10, 10, 50, 20}},
             {2, a::Role::Button, "b", "", true, false, false, false, true, {40, 20, 50, 20}}};
  struct Case {
    int x, y;
    LabelId want;
  };
  // Right and bottom edges are exclusive: 40 + 50 = 90, so x = 89 still hits item 2 and x = 90
  // hits nothing, which is 0.
  for (const Case& c : {Case{10, 10, 1}, Case{59, 29, 2}, Case{39, 29, 1}, Case{60, 10, 0}, Case{45, 25, 2},
                        Case{89, 39, 2}, Case{90, 39, 0}, Case{9, 15, 0}, Case{-1, -1, 0}}) {
    EXPECT_EQ(a::HitTest(m, c.x, c.y), c.want) << c.x << "," << c.y;
  }
  EXPECT_EQ(a::HitTest(Now(), ItemNamed(Now(), "More").extents.left,
                       ItemNamed(Now(), "More").extents.top),
            IdOf("More"));
}

TEST_F(AccessibleTest, TheLocaleIsTheLanguageInUseWhereItsNameIsKnown) {
  EXPECT_EQ(a::LocaleOf(Now()), "en");
  Activate("Deutsch");
  EXPECT_EQ(a::LocaleOf(Now()), "de");
  a::Menu m;
  // Letter case doesn't matter, and an unknown or empty name gives an empty locale rather than a
  // guess.
  for (const auto& [name, want] : {std::pair<std::string, std::string>{"Français", "fr"},
                                   {"deutsch", "de"}, {"Klingon", ""}, {"", ""}}) {
    m.language = name;
    EXPECT_EQ(a::LocaleOf(m), want) << name;
  }
}

TEST(AccessibleTextTest, SpansAreCharactersWordsAndLines) {
  // 24 characters: the words begin at 0, 8, 14 and 18, and the line break is character 13.
  const std::u32string text = U"Fehler: Datei\nist kaputt";
  struct Case {
    int offset;
    a::Unit unit;
    int start, end;
  };
  for (const Case& c : {Case{0, a::Unit::Character, 0, 1}, Case{23, a::Unit::Character, 23, 24},
                        Case{24, a::Unit::Character, 24, 24}, Case{-1, a::Unit::Word, 24, 24},
                        Case{3, a::Unit::Word, 0, 8}, Case{7, a::Unit::Word, 0, 8},
                        Case{8, a::Unit::Word, 8, 14}, Case{16, a::Unit::Word, 14, 18},
                        Case{23, a::Unit::Word, 18, 24}, Case{0, a::Unit::Line, 0, 14},
                        Case{13, a::Unit::Line, 0, 14}, Case{14, a::Unit::Line, 14, 24}}) {
    const a::Span got = a::SpanAt(text, c.offset, c.unit);
    EXPECT_EQ(got.start, c.start) << c.offset << " " << static_cast<int>(c.unit);
    EXPECT_EQ(got.end, c.end) << c.offset << " " << static_cast<int>(c.unit);
  }
}

TEST_F(AccessibleTest, ActionsActAsEnterAndThePointerDo) {
  Activate("More");
  const a::Menu sub = Now();
  // Taken while the sub-menu is on screen; `back` is used again below, after its menu has gone.
  const LabelId title = IdOf("And more"), back = IdOf("Back"), broken = IdOf("Broken");
  struct Case {
    LabelId id;
    bool pressable;
  };
  // A heading can't be pressed, nor can an id that no item has.
  for (const Case& c : {Case{title, false}, Case{back, true}, Case{12345, false}}) {
    EXPECT_EQ(a::CanPress(sub, c.id), c.pressable) << c.id;
  }
  EXPECT_FALSE(a::Focus(*form, sub, title));
  EXPECT_TRUE(a::Focus(*form, sub, broken));
  EXPECT_EQ(HighlightedCaption(), "Broken");

  window.box = a::Box{"Error", "x", "OK"};
  EXPECT_FALSE(a::CanPress(Now(), back));
  EXPECT_FALSE(a::Focus(*form, Now(), back));
  // The refused Focus must leave the highlight where it was.
  EXPECT_EQ(HighlightedCaption(), "Broken");
  window.box.reset();

  // Pressing an entry that is not highlighted acts on it, not on the highlight.
  a::Press(*form, back);
  // "Broken" was highlighted, and its empty link leads to no menu, so arriving in MainMenu shows
  // that "Back" was the entry acted on.
  EXPECT_EQ(form->MenuName(), "MainMenu");
  a::Press(*form, IdOf("Read me"));
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0].first, programFolder + "Readme.txt");
  // An entry gone with its menu does nothing.
  a::Press(*form, back);
  EXPECT_EQ(form->MenuName(), "MainMenu");
  // Still the one target from "Read me": the stale id opened nothing more.
  EXPECT_EQ(shell.opened.size(), 1u);
}

}  // namespace
}  // namespace brenvale::test

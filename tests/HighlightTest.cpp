/*
 * Drives the form with key presses and pointer moves, then checks which entry is highlighted and
 * what the window was told about it: the underline, the description panel and the connector line.
 * A test calls Start with setup text, acts through the fixture's helpers, and reads the outcome
 * from `form` on one side and the recording `surface` on the other. ExpectInvariants holds the two
 * sides against each other between steps. Where surface.log is cleared, it is after the highlight
 * is in place, so that the log holds just the calls of the step under test.
 */
#include "MenuFixture.h"

namespace brenvale::test {
namespace {

using Highlight = MenuFixture;
using Strings = std::vector<std::string>;

// "Two" has no description, so a walk from "One" to "Three" takes the panel through on, off and on
// again.
const std::string kMenu =
    "[MainMenu0]\nCaption=One\nDescription=First item\n"
    "[MainMenu1]\nCaption=Two\n"
    "[MainMenu2]\nCaption=Three\nDescription=Third item\n"
    "[Languages]\nEn=setup.ini\n";

// Only the highlighted label is underlined, and the panel shows exactly for
// an item with a description.
void ExpectInvariants(const FakeSurface& surface, const TMainForm& form) {
  const EntryLabel* h = form.Highlighted();
  // The highlighted label is told by its address, not its caption, so two entries with the same
  // caption could not be confused. With nothing highlighted `h` is null, and no label at all may
  // be underlined.
  for (const EntryLabel& l : form.Labels()) {
    const bool underlined = (surface.labels.at(l.Id).style & fsUnderline) != 0;
    EXPECT_EQ(underlined, &l == h) << l.Caption;
  }
  // An entry without a menu item behind it gives null here and counts as having no description, so
  // the panel must be hidden.
  const TSetupItem* item = h != nullptr ? form.ItemOf(*h) : nullptr;
  const bool panel = item != nullptr && !item->Description.empty();
  EXPECT_EQ(surface.panelVisible, panel) << (h ? h->Caption : "<none>");
}

struct KeyWalk {
  const char* name;
  int key;
  TShiftState shift;
  Strings sequence;  // highlighted caption after each press, from nothing highlighted
  // Lets a failing test print the case's name in place of the struct's raw bytes.
  friend std::ostream& operator<<(std::ostream& os, const KeyWalk& k) { return os << k.name; }
};

class KeyMap : public Highlight, public ::testing::WithParamInterface<KeyWalk> {};

TEST_P(KeyMap, WalksTheNavigationListWithWrapAround) {
  Start(kMenu);
  // The highlight carries over from one press to the next, so the order of the captions matters;
  // the invariants are checked at each stop, not just at the end.
  for (const std::string& expected : GetParam().sequence) {
    Key(GetParam().key, GetParam().shift);
    EXPECT_EQ(HighlightedCaption(), expected);
    ExpectInvariants(surface, *form);
  }
}

// Five entries, so the sixth press forward wraps to "One". Backward, the first press also lands on
// "One" because nothing was highlighted yet, and the second wraps to "En".
const Strings kForward = {"One", "Two", "Three", "Exit", "En", "One"};
const Strings kBackward = {"One", "En", "Exit", "Three", "Two", "One", "En"};

// Shift turns Tab backward only without Ctrl: Ctrl+Shift+Tab still goes forward. The arrow keys
// keep their direction whatever modifier is held here.
INSTANTIATE_TEST_SUITE_P(Keys, KeyMap,
                         ::testing::Values(KeyWalk{"Tab", vkTab, 0, kForward},
                                           KeyWalk{"CtrlTab", vkTab, ssCtrl, kForward},
                                           KeyWalk{"CtrlShiftTab", vkTab, ssCtrl | ssShift,
                                                   kForward},
                                           KeyWalk{"ShiftTab", vkTab, ssShift, kBackward},
                                           KeyWalk{"Down", vkDown, 0, kForward},
                                           KeyWalk{"ShiftDown", vkDown, ssShift, kForward},
                                           KeyWalk{"Up", vkUp, 0, kBackward},
                                           KeyWalk{"CtrlUp", vkUp, ssCtrl, kBackward}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Highlight, OtherKeysDoNothing) {
  Start(kMenu);
  // Something is highlighted first, so that a key that moved or cleared the highlight would show.
  Key(vkDown);
  for (int key : {37, 39, 36, 35, 33, 34, 65, 0, 65535}) Key(key);
  EXPECT_EQ(HighlightedCaption(), "One");
  EXPECT_EQ(surface.closes, 0);
  Key(vkEscape);
  EXPECT_EQ(surface.closes, 1);
}

TEST_F(Highlight, SingleEntryListKeepsTheExitEntryHighlighted) {
  // With an empty setup "Exit" is the whole list, so a step either way wraps back onto it.
  Start("");
  for (int key : {vkTab, vkUp, vkDown, vkTab}) {
    Key(key);
    EXPECT_EQ(HighlightedCaption(), "Exit");
  }
  // Once highlighted, a repeat changes nothing on the window.
  surface.log.clear();
  Key(vkDown);
  // The log records style and panel calls, so taking the underline off and putting it back would
  // show even though the end state is the same.
  EXPECT_TRUE(surface.log.empty());
}

TEST_F(Highlight, PanelShowsOnlyForItemsWithDescription) {
  Start(kMenu);
  MoveOverCaption("One");
  EXPECT_TRUE(surface.panelVisible);
  EXPECT_EQ(surface.description, "First item");
  for (const char* caption : {"Two", "Exit", "En"}) {
    MoveOverCaption(caption);
    EXPECT_EQ(HighlightedCaption(), caption);
    EXPECT_FALSE(surface.panelVisible) << caption;
    ExpectInvariants(surface, *form);
  }
  MoveOverCaption("Three");
  EXPECT_EQ(surface.description, "Third item");
  MoveOverBackground();
  EXPECT_EQ(HighlightedCaption(), "<none>");
  ExpectInvariants(surface, *form);
}

TEST_F(Highlight, BoldStaysBoldUnderTheUnderline) {
  Start(kMenu);
  MoveOverCaption("Exit");
  // The whole style is compared, not the underline bit alone: setting the style to just
  // fsUnderline would lose the bold.
  EXPECT_EQ(surface.labels.at(form->Labels()[IndexOf("Exit")].Id).style, fsBold | fsUnderline);
  MoveOverBackground();
  EXPECT_EQ(surface.labels.at(form->Labels()[IndexOf("Exit")].Id).style, fsBold);
}

TEST_F(Highlight, ConnectorLineIsPlacedFromTheLabel) {
  // Item 1 of the plain layout sits at 80, 150; 10 characters of 10 px, 25 high.
  surface.charWidth[{16, false}] = 10;
  surface.lineHeight[16] = 25;
  Start(
      "[MainMenu0]\nCaption=A\n[MainMenu1]\nCaption=0123456789\nDescription=d\n"
      "[MainMenu2]\nCaption=" +
      std::string(20, 'w') + "\nDescription=wide\n");
  MoveOverCaption("0123456789");
  // The line starts at the label's middle, 150 + 25 / 2 = 162 rounded down, and 16 px after its
  // text, 80 + 100 + 16 = 196. It ends at 272, which leaves 272 - 196 = 76.
  EXPECT_EQ(surface.horzTop, 162);
  EXPECT_EQ(surface.horzLeft, 196);
  EXPECT_EQ(surface.horzWidth, 76);
  // 200 px wide: reaches past the vertical line, so the width is negative and kept.
  MoveOverCaption(std::string(20, 'w'));
  EXPECT_EQ(surface.horzLeft, 80 + 200 + 16);
  EXPECT_EQ(surface.horzWidth, 272 - 296);
  EXPECT_TRUE(surface.panelVisible);
}

TEST_F(Highlight, TitleLabelIsNeverHighlighted) {
  Start("[MainMenu0]\nCaption=One\nTitle=Welcome\nDescription=d\n");
  // Shows the panel first, so that moving onto the title has a highlight and a panel to clear.
  MoveOverCaption("One");
  MoveOverCaption("Welcome");
  EXPECT_EQ(HighlightedCaption(), "<none>");
  EXPECT_FALSE(surface.panelVisible);
  // The first Tab highlights "One" and the second wraps back to it; a title in the list would have
  // taken one of the two stops.
  Key(vkTab);
  Key(vkTab);
  EXPECT_EQ(HighlightedCaption(), "One");  // the single entry; the title is not in the list
}

TEST_F(Highlight, MovingWithinTheHighlightedLabelChangesNothing) {
  Start(kMenu);
  MoveOverCaption("One");
  surface.log.clear();
  MoveOverCaption("One");
  EXPECT_TRUE(surface.log.empty());
}

TEST_F(Highlight, TabMovesAwayFromTheLabelUnderThePointer) {
  Start(kMenu);
  MoveOverCaption("One");
  Key(vkTab);
  EXPECT_EQ(HighlightedCaption(), "Two");
  MoveOverCaption("One");  // the next move, even within the label, takes it back
  EXPECT_EQ(HighlightedCaption(), "One");
}

TEST_F(Highlight, ReloadClearsTheHighlightBeforeDestroyingLabels) {
  Start("[MainMenu0]\nCaption=Sub\nLink={MainMenu}\nDescription=d\n");
  MoveOverCaption("Sub");
  // Copied before the press, because the reload replaces the labels.
  const LabelId old = form->Labels()[0].Id;
  surface.log.clear();
  Press();
  // FakeSurface throws if a style is set on a destroyed label.
  ASSERT_GE(surface.log.size(), 3u);
  // The order is the point: the underline comes off while the label still exists, then the panel
  // goes, and only then are labels destroyed.
  EXPECT_EQ(surface.log[0], "style " + std::to_string(old) + " 0");
  EXPECT_EQ(surface.log[1], "panel off");
  EXPECT_EQ(surface.log[2].rfind("destroy", 0), 0u);
  EXPECT_EQ(HighlightedCaption(), "<none>");
  EXPECT_TRUE(surface.appErrorBoxes.empty());
  Key(vkDown);
  EXPECT_EQ(HighlightedCaption(), "Sub");
  // The caption is the same but the label is new: FakeSurface counts its ids up and does not reuse
  // one.
  EXPECT_NE(form->Highlighted()->Id, old);
}

TEST_F(Highlight, EventsForALabelAlreadyTakenOffAreIgnored) {
  Start(kMenu);
  const LabelId gone = form->Labels()[0].Id;
  Activate("En");  // reload: every label made anew
  // A late move naming the old id must match none of the new labels. Setting a style on that id
  // would throw, since FakeSurface keeps it as destroyed.
  form->Dispatch([&] { form->laItemMouseMove(gone); });
  EXPECT_EQ(HighlightedCaption(), "<none>");
}

// The window reports a pointer move from inside a handler that hides or shows
// the panel: it runs after that handler, and the invariants hold throughout.
class ReentrantMoves : public Highlight {
 protected:
  void Start(const std::string& setupIni) {
    Highlight::Start(setupIni);
    // Set once Start has made the form, which the surface needs to dispatch to.
    surface.reenter = form.get();
  }
  void PointerOn(const std::string& caption) {
    // Set before the move, since that move may itself change the panel, and the nested move must
    // already report the new place.
    surface.pointerOver = form->Labels()[IndexOf(caption)].Id;
    MoveOverCaption(caption);
  }
};

TEST_F(ReentrantMoves, StraightFromOneDescribedEntryToAnother) {
  Start(kMenu);
  PointerOn("One");
  PointerOn("Three");
  EXPECT_EQ(HighlightedCaption(), "Three");
  EXPECT_TRUE(surface.panelVisible);
  EXPECT_EQ(surface.description, "Third item");
  ExpectInvariants(surface, *form);
  // The pointer has to leave first: hiding the panel would otherwise report a move over "Three"
  // and highlight it again.
  surface.pointerOver = 0;
  MoveOverBackground();
  EXPECT_EQ(HighlightedCaption(), "<none>");
  ExpectInvariants(surface, *form);
}

struct RestingKey {
  const char* name;
  int key;
  TShiftState shift;
  const char* expected;  // highlighted after the key, the pointer resting on "One"
  friend std::ostream& operator<<(std::ostream& os, const RestingKey& k) { return os << k.name; }
};

// A resting pointer sends nothing: the key alone moves the highlight.
class KeyWithPointerResting : public Highlight, public ::testing::WithParamInterface<RestingKey> {};

TEST_P(KeyWithPointerResting, MovesTheOneUnderlineAway) {
  Start(kMenu);
  MoveOverCaption("One");
  // No `reenter` is set in this fixture, so the panel change this key may cause brings no pointer
  // move that could pull the highlight back.
  Key(GetParam().key, GetParam().shift);
  EXPECT_EQ(HighlightedCaption(), GetParam().expected);
  ExpectInvariants(surface, *form);
  MoveOverCaption("One");  // the next move over the resting place takes the highlight back
  EXPECT_EQ(HighlightedCaption(), "One");
  ExpectInvariants(surface, *form);
}

// "One" is the first entry and already highlighted, so the backward keys wrap to "En" at once,
// unlike in KeyMap, where they start from nothing.
INSTANTIATE_TEST_SUITE_P(Keys, KeyWithPointerResting,
                         ::testing::Values(RestingKey{"Tab", vkTab, 0, "Two"},
                                           RestingKey{"ShiftTab", vkTab, ssShift, "En"},
                                           RestingKey{"Down", vkDown, 0, "Two"},
                                           RestingKey{"Up", vkUp, 0, "En"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brenvale::test

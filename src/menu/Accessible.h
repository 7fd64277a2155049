// The menu as screen readers meet it, whatever the platform: the accessible
// items of the menu on screen, what may be done to them, and what a change
// tells a reader. The ATK bridge and the Win32 objects translate this and
// decide nothing, so that both platforms read the same.
//
// The menu is a container named by its title (a sub-menu's Title, else the
// window's title) holding its entry labels in creation order. The container
// has the focus while no entry is highlighted, which stays the rule for the
// picture too: a reader is told where the focus is without any highlight.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/Mains.h"

namespace brenvale::accessible {

enum class Role {
  Heading,   // a sub-menu's title label: text that does nothing
  Button,    // a menu item or Exit: pressed, it acts
  Language,  // a language entry: a button checked while its language is shown
};

struct Item {
  LabelId id = 0;
  Role role = Role::Button;
  std::string name;         // UTF-8, as the label shows it: prefix markers applied
  std::string description;  // UTF-8, as the description label shows it
  bool focusable = false;
  bool focused = false;
  bool checked = false;      // the language in use
  bool unavailable = false;  // a box is open: the menu takes no input
  bool onScreen = false;     // some of it lies inside the window (a long menu runs past it)
  geometry::Rect extents{0, 0, 0, 0};  // picture pixels, from the window's top left
};

// An open box, as it reads.
struct Box {
  std::string caption;
  std::string text;    // lines broken at LF
  std::string button;  // the word on its one button
  bool operator==(const Box& o) const {
    return caption == o.caption && text == o.text && button == o.button;
  }
};

// What the window layer knows and the menu does not.
struct WindowState {
  std::string title;        // the window's title (UTF-8)
  bool holdsFocus = false;  // the window or its box, not another program's, has the keyboard
  std::optional<Box> box;   // the box open over the menu
};

struct Menu {
  std::string name;     // the container's
  bool active = false;  // the window holds the focus and no box is open
  // The box is open and the active window, its one button focused: the
  // launcher holds the keyboard, the box has it.
  bool boxActive = false;
  std::optional<Box> box;
  std::vector<Item> items;  // creation order
  // The name of the language in use, as its entry reads (empty: none shown).
  std::string language;
};

Menu Describe(const TMainForm& form, FormSurface& surface, const WindowState& window);

// The item that has the focus (0: the container), none while the menu is
// not active.
std::optional<LabelId> FocusOf(const Menu& menu);

struct Event {
  enum class Kind {
    BoxClosed,
    MenuLoaded,  // `name`: the new container's
    BoxOpened,
    BoxDeactivated,  // another program's window took the keyboard from the box
    WindowDeactivated,
    WindowActivated,
    BoxActivated,  // the box is the active window, its button focused
    FocusMoved,    // `item`: what took the focus (0: the container)
  };
  Kind kind = Kind::FocusMoved;
  LabelId item = 0;
  std::string name;
  bool operator==(const Event& o) const {
    return kind == o.kind && item == o.item && name == o.name;
  }
};

// What a reader is told, in this order, as the menu goes from `before` to
// `after`: a closed box, a new menu, an opened box, the window's or the box's
// activation, then the focus. The focus is told when it moves, and told again
// after a load and on every activation, so that a reader always hears where
// it is; a box that takes the keyboard back is told as active again, with
// its button. After a language switch that leaves nothing highlighted, the
// focus is told on the language now in use: a reader hears that the menu
// changed, and to which language, in its own words, where it pressed.
std::vector<Event> Changes(const Menu& before, const Menu& after);

// The actions. Both are refused (false) for what has no such action, an
// item no longer in the menu, and while a box is open.
bool CanPress(const Menu& menu, LabelId id);
// The entry a point lies on (picture pixels, from the window's top left):
// the newest label on top, as the pointer finds it; 0 for none.
LabelId HitTest(const Menu& menu, int x, int y);
// Exactly what Enter does on that entry: it is highlighted, then Enter pressed.
void Press(TMainForm& form, LabelId id);
// Highlights the entry, as the pointer does; true when it is then highlighted.
bool Focus(TMainForm& form, const Menu& menu, LabelId id);

// What an entry's one action does, as readers describe it; a key of the
// setup file's [Dictionary], so that it reads in the menu's language.
inline constexpr const char* kPressDescription = "Clicks the button";

// The locale a reader is to read the menu in: the language in use, where its
// entry names a language this table knows in its own words ("Deutsch": "de"),
// else empty (the system's).
std::string LocaleOf(const Menu& menu);

// A text as readers walk it, in characters (code points): the character,
// word or line around `offset`, as [start, end).
enum class Unit { Character, Word, Line };
struct Span {
  int start = 0, end = 0;
};
Span SpanAt(std::u32string_view text, int offset, Unit unit);

}  // namespace brenvale::accessible

// What a menu of a setup file is, as loading reads it: the one statement of
// each rule, which loading, the checker and its live window share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "menu/IniFile.h"

namespace brenvale {

// Item `n` of `menu` is the section "<menu><n>", the number in decimal.
inline std::string ItemSection(std::string_view menu, std::size_t n) {
  return std::string(menu) + std::to_string(n);
}

inline constexpr std::string_view kCaptionKey = "Caption";

// An item section ends the menu, and is no item, when its Caption is empty.
inline bool IsItem(const IniFile& ini, std::string_view section) {
  return !ini.ReadString(section, kCaptionKey).empty();
}

// A menu exists when its first item section has a Caption; else it shows the
// Exit entry alone.
inline bool MenuExists(const IniFile& ini, std::string_view menu) {
  return IsItem(ini, ItemSection(menu, 0));
}

// The key whose value, in the first item that gives one, is the menu's title;
// a titled menu is laid out with it, a menu with none is plain.
inline constexpr std::string_view kTitleKey = "Title";

// The item whose Title the menu shows: the first among its items with one;
// npos for a plain menu.
inline std::size_t TitleItem(const IniFile& ini, std::string_view menu) {
  for (std::size_t i = 0; IsItem(ini, ItemSection(menu, i)); ++i) {
    if (!ini.ReadString(ItemSection(menu, i), kTitleKey).empty()) return i;
  }
  return std::string::npos;
}

}  // namespace brenvale

// What a link is: the one reading of a TSetupItem's Link that activation and
// the checker share, so that they cannot disagree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "menu/IniFile.h"

namespace brenvale {

// The key of an item section that the Linux launcher reads before "Link", so
// that one setup file can give each platform its own target; the Windows
// launcher, like the setup files written for it, knows no such key.
inline constexpr std::string_view kLinuxLinkKey = "LinuxLink";

// The link of an item section for a launcher that reads `platformKey` (empty:
// none) before "Link": its value where it is there and not empty, else the
// value of "Link". Either way the link then means what any link means.
std::string_view ItemLink(const SectionView& section, std::string_view platformKey);

// A language link names at most this many bytes of setup file name.
inline constexpr std::size_t kMaxSetupFileName = 255;

struct LinkMeaning {
  enum class Kind {
    Empty,      // activating it is the range error
    SubMenu,    // `name`: the menu to load
    SetupFile,  // `name`: the setup file to switch to, then the same menu again
    Shell,      // `target`: what the shell is handed and an error box shows
  };
  Kind kind = Kind::Empty;
  std::string name;
  std::string target;
};

// The first character alone chooses: '{' a sub-menu (the link without its
// first and last character), '#' a setup file (the rest, cut to 255 bytes),
// anything else the shell: as it is when it holds ':' anywhere, otherwise put
// behind `programFolder` as written.
LinkMeaning MeaningOf(std::string_view link, const std::string& programFolder);

// True for "scheme:" with a scheme of two or more letters, digits, '+', '-'
// or '.', the first a letter; a drive letter such as "C:" is no scheme.
bool HasUrlScheme(const std::string& target);

}  // namespace brenvale

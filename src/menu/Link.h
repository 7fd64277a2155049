// What a link is: the one reading of a TSetupItem's Link that activation and
// the checker share, so that they cannot disagree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brenvale {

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

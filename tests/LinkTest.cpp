// The one reading of a link that activation and the checker share.
#include <gtest/gtest.h>

#include "menu/Link.h"

namespace brenvale {
namespace {

// The first character decides the kind: an opening brace, a hash, or anything else for the shell,
// which is why "}{" is a shell link. A lone "{" has no last character left to drop and must give
// an empty name. File names stop at 255 characters. Shell targets get the folder put in front,
// backslashes untouched, while the rows with a colon pass through unchanged.
TEST(Link, MeaningOfEveryForm) {
  using Kind = LinkMeaning::Kind;
  const std::string folder = "/media/disc/";
  const std::string longName(300, 'n');
  struct Case {
    std::string link;
    Kind kind;
    std::string name, target;
  } cases[] = {
      {"", Kind::Empty, "", ""},
      {"{Tools}", Kind::SubMenu, "Tools", ""},
      {"{Tools", Kind::SubMenu, "Tool", ""},  // the last character goes, whatever it is
      {"{", Kind::SubMenu, "", ""},
      {"{}", Kind::SubMenu, "", ""},
      {"#de.ini", Kind::SetupFile, "de.ini", ""},
      {"#", Kind::SetupFile, "", ""},
      {"#" + longName, Kind::SetupFile, longName.substr(0, 255), ""},
      {"docs\\Read me.txt", Kind::Shell, "", folder + "docs\\Read me.txt"},
      {"\\\\server\\share", Kind::Shell, "", folder + "\\\\server\\share"},
      {"C:\\setup.exe", Kind::Shell, "", "C:\\setup.exe"},
      {"https://example.org/", Kind::Shell, "", "https://example.org/"},
      {"a b:c", Kind::Shell, "", "a b:c"},
      {"}{", Kind::Shell, "", folder + "}{"},
  };
  for (const Case& c : cases) {
    const LinkMeaning m = MeaningOf(c.link, folder);
    EXPECT_EQ(m.kind, c.kind) << c.link;
    EXPECT_EQ(m.name, c.name) << c.link;
    EXPECT_EQ(m.target, c.target) << c.link;
  }
}

// A scheme starts with a letter and needs more than one character before the colon; otherwise the
// drive in "C:\setup.exe" would be taken for one. Digits, plus, minus and dot may follow the first
// letter.
TEST(Link, UrlSchemes) {
  for (const char* yes : {"http://x", "mailto:a@b", "x-y+z.1:rest"}) EXPECT_TRUE(HasUrlScheme(yes));
  for (const char* no : {"C:\\setup.exe", "c:", "1http://x", "://x", "noscheme", ""}) {
    EXPECT_FALSE(HasUrlScheme(no)) << no;
  }
}

}  // namespace
}  // namespace brenvale

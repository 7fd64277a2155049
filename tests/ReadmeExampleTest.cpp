// The setup file example in the author's guide, release/README.md, is what
// authors copy first: it must read
// as it says, with no comment text leaking into a value.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "MenuFixture.h"
#include "menu/IniFile.h"
#include "menu/Link.h"

namespace brenvale {
namespace {

// The first indented block after the heading "## The setup file", unindented.
std::string ReadmeExample() {
  std::ifstream in(std::string(BRENVALE_SOURCE_DIR) + "/release/README.md");
  std::string line, block;
  bool inSection = false, inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## The setup file";
    if (!inSection) continue;
    if (line.rfind("    ", 0) == 0) {
      inBlock = true;
      block += line.substr(4) + "\n";
    } else if (inBlock && !line.empty()) {
      break;
    } else if (inBlock) {
      block += "\n";
    }
  }
  return block;
}

TEST(ReadmeExample, ReadsAsItSays) {
  const std::string text = ReadmeExample();
  ASSERT_FALSE(text.empty()) << "no example under \"## The setup file\" in release/README.md";
  const IniFile ini = IniFile::Parse(text);
  EXPECT_TRUE(ini.ignored().empty());
  EXPECT_EQ(ini.ReadString("MainMenu0", "Caption"), "Read me");
  EXPECT_EQ(ini.ReadString("MainMenu0", "Link"), "Readme.txt");
  EXPECT_EQ(ini.ReadString("MainMenu0", "Description"),
            "Shown beside the entry while it is highlighted.");
  // The entry with a target for each platform.
  SectionView install;
  ini.ReadSection("MainMenu1", install);
  EXPECT_EQ(ItemLink(install, kLinuxLinkKey), "install.sh");
  EXPECT_EQ(ItemLink(install, {}), "setup.exe");
  const SectionValues languages = ini.ReadSectionValues("Languages");
  const SectionValues expected = {{"English", "setup.ini"}, {"Deutsch", "de.ini"}};
  EXPECT_EQ(languages, expected);
  EXPECT_EQ(ini.ReadString("Dictionary", "Exit"), "Beenden");
  // No value carries a comment that its author meant to end the line.
  for (const IniSection& s : ini.sections()) {
    for (const IniKey& k : s.keys) EXPECT_EQ(k.value.find(';'), std::string_view::npos) << k.name;
  }
}

// The example's menus show as the README says: a plain main menu with its
// Exit caption from the dictionary, and a sub-menu whose Title gives it the
// titled layout without an Exit entry, left through its own Back entry.
class ReadmeExampleMenus : public test::MenuFixture {};

TEST_F(ReadmeExampleMenus, ShowAsDescribed) {
  const std::string text = ReadmeExample();
  ASSERT_FALSE(text.empty());
  Start(text);
  const std::vector<std::string> main = {"Read me", "Install", "More",
                                         "Beenden", "English", "Deutsch"};
  EXPECT_EQ(Captions(), main);
  Activate("More");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"More things", "Release notes", "Back", "English",
                                                  "Deutsch"}));
  EXPECT_EQ(form->Labels().front().Kind, EntryLabel::Role::Title);
  Activate("Back");
  EXPECT_EQ(Captions(), main);
}

}  // namespace
}  // namespace brenvale

// The checker's walk without a display: bad folders and hostile link graphs
// end with a report, each menu visited once.
#include <gtest/gtest.h>

#include <random>

#include "TempFolder.h"
#include "checker/Checker.h"

namespace brenvale {
namespace {

using test::TempFolder;

Report Check(const TempFolder& dir) {
  return CheckFolder(dir.path(), nullptr, {});
}

TEST(Checker, FolderThatCannotBeRead) {
  EXPECT_FALSE(CheckFolder("/nonexistent/folder/", nullptr, {}).readable);
  TempFolder dir;
  EXPECT_FALSE(CheckFolder(dir.Write("file", "x"), nullptr, {}).readable);
}

TEST(Checker, FolderWithTheLauncherOfOnlyOnePlatform) {
  struct Case {
    std::vector<std::string> programs;
    std::string finding;  // "" for none
  } cases[] = {
      {{}, ""},  // a folder being written
      {{"brenvale"}, "no brenvale.exe beside it: people on Windows cannot open this menu"},
      {{"BRENVALE.EXE"}, "no brenvale beside it: people on Linux cannot open this menu"},
      {{"brenvale", "brenvale.exe"}, ""},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    dir.Write("setup.ini", "[MainMenu0]\nCaption=Quit\nLink={MainMenu}\n");
    for (const std::string& p : c.programs) dir.Write(p, "x");
    const std::string report = FormatFindings(Check(dir));
    if (c.finding.empty()) {
      EXPECT_EQ(report, "") << c.programs.size();
    } else {
      EXPECT_EQ(report, "setup.ini:1: warning: " + c.finding + "\n");
    }
  }
}

TEST(Checker, FolderWithoutSetupFile) {
  TempFolder dir;
  const Report r = Check(dir);
  ASSERT_TRUE(r.readable);
  EXPECT_FALSE(r.geometryChecked);
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(FormatFindings(r),
            "setup.ini:1: warning: no setup file here: the launcher shows the Exit entry alone\n");
  // The model still has the main menu, as the launcher shows it: Exit alone.
  ASSERT_EQ(r.menus.size(), 1u);
  EXPECT_EQ(r.menus[0].file, "setup.ini");
  EXPECT_EQ(r.menus[0].menu, "MainMenu");
  EXPECT_TRUE(r.menus[0].items.empty());
  EXPECT_TRUE(r.menus[0].languages.empty());
  ASSERT_TRUE(r.menus[0].exit.has_value());
  EXPECT_EQ(r.menus[0].exit->caption, "Exit");
}

TEST(Checker, RandomBytesGiveAReport) {
  TempFolder dir;
  std::mt19937 rng(7);
  std::string bytes(256 * 1024, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? '\n' : rng());
  dir.Write("setup.ini", bytes);
  const Report r = Check(dir);
  ASSERT_EQ(r.menus.size(), 1u);
  ASSERT_TRUE(r.menus[0].exit.has_value());
  EXPECT_EQ(r.menus[0].exit->caption, "Exit");
  EXPECT_FALSE(ModelJson(r).empty());
}

TEST(Checker, CyclesAreVisitedOnce) {
  TempFolder dir;
  dir.Write("setup.ini",
            "[MainMenu0]\nCaption=A\nLink={Other}\n[Other0]\nCaption=B\nLink={MAINMENU}\n"
            "[Languages]\nOne=setup.ini\nTwo=two.ini\n");
  dir.Write("two.ini", "[MainMenu0]\nCaption=C\nLink=#setup.ini\n[Languages]\nOne=SETUP.INI\n");
  const Report r = Check(dir);
  std::vector<std::string> seen;
  for (const MenuModel& m : r.menus) seen.push_back(m.file + ":" + m.menu);
  EXPECT_EQ(seen, (std::vector<std::string>{"setup.ini:MainMenu", "setup.ini:Other",
                                            "two.ini:MainMenu", "two.ini:Other"}));
}

TEST(Checker, DeepChainOfSubMenus) {
  TempFolder dir;
  std::string ini;
  const int depth = 2000;
  for (int i = 0; i < depth; ++i) {
    ini += "[M" + std::to_string(i) + "0]\nCaption=Next\nLink={M" + std::to_string(i + 1) + "}\n";
  }
  ini += "[MainMenu0]\nCaption=Start\nLink={M0}\n";
  dir.Write("setup.ini", ini);
  const Report r = Check(dir);
  EXPECT_EQ(r.menus.size(), static_cast<std::size_t>(depth + 1 + 1));
  // The last link names a menu the file does not have.
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_NE(r.findings[0].text.find("M2000"), std::string::npos);
}

TEST(Checker, JsonEscapesEveryByteOutsidePrintableAscii) {
  // UTF-8 as it is, Windows-1252 as its UTF-8, controls escaped.
  EXPECT_EQ(JsonString("a\"b\\c\td\xC3\xA7\x7f"), "\"a\\\"b\\\\c\\u0009d\xC3\xA7\\u007f\"");
  EXPECT_EQ(JsonString("Fran\xE7"
                       "ais \x80"),
            "\"Fran\xC3\xA7"
            "ais \xE2\x82\xAC\"");
}

}  // namespace
}  // namespace brenvale

// The checker's walk without a display: bad folders and hostile link graphs
// end with a report, each menu visited once.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "FakeSurface.h"
#include "TempFolder.h"
#include "brand/HandMadePe.h"
#include "brand/PeResourceTree.h"
#include "checker/Checker.h"
#include "checker/Launchers.h"
#include "checker/Rules.h"
#include "checker/Spoken.h"
#include "platform/posix/MountTable.h"
#include "platform/posix/OpenPlan.h"
#include "text/Bytes.h"

namespace brenvale {
namespace {

using test::TempFolder;

Report Check(const TempFolder& dir) {
  return CheckFolder(dir.path(), nullptr, {});
}

// A Windows program without resources, as a linker lays one out: an exe
// that shows the built-in artwork.
std::string TinyExe() {
  const test::handmade::Bytes b = test::handmade::MakeImage(
      {false, {{".text", test::handmade::Bytes(16, 0xC3), 0x60000020}}, {}});
  return {b.begin(), b.end()};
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
      {{"brenvale", "brenvale-arm64"},
       "no brenvale.exe beside it: people on Windows cannot open this menu"},
      {{"BRENVALE.EXE"}, "no brenvale beside it: people on Linux cannot open this menu"},
      {{"brenvale", "brenvale.exe"},
       "no brenvale-arm64 beside it: people on 64-bit ARM Linux (a Raspberry Pi, an ARM laptop) "
       "cannot open this menu"},
      {{"brenvale-arm64", "brenvale.exe"},
       "no brenvale beside it: people on Linux PCs (x86-64) cannot open this menu"},
      {{"brenvale", "brenvale-arm64", "brenvale.exe"}, ""},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    dir.Write("setup.ini", "[MainMenu0]\nCaption=Quit\nLink={MainMenu}\n");
    // With their exec bit, as on a medium that keeps it.
    for (const std::string& p : c.programs) {
      dir.Write(p, p == "brenvale" ? "x" : TinyExe(), 0755);
    }
    const std::string report = FormatFindings(Check(dir));
    if (c.finding.empty()) {
      EXPECT_EQ(report, "") << c.programs.size();
    } else {
      EXPECT_EQ(report, "setup.ini: warning: " + c.finding + "\n");
    }
  }
}

TEST(Checker, ExecBitAsTheMediumsRecipientsWillSeeIt) {
  // This kernel has no FAT driver, so a folder on FAT cannot be made here:
  // the decision is a function of the file system (MountTableTest tells them
  // apart) and the mode alone.
  using FS = MediumFileSystem;
  struct Case {
    FS fileSystem;
    unsigned mode;
    ExecBit bit;
  } cases[] = {
      {FS::Other, 0755, ExecBit::Kept},
      {FS::Other, 0100, ExecBit::Kept},  // any one of the three bits will do
      {FS::Other, 0001, ExecBit::Kept},
      {FS::Other, 0644, ExecBit::Missing},  // and a disc without Rock Ridge: 0400
      {FS::Fat, 0755, ExecBit::LostOnFat},  // whatever this mount shows
      {FS::Fat, 0644, ExecBit::LostOnFat},
      {FS::ExFat, 0755, ExecBit::Kept},
      {FS::ExFat, 0644, ExecBit::Kept},  // desktops mount it with every file executable
      {FS::Ntfs, 0600, ExecBit::Kept},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExecBitOnMedium(c.fileSystem, S_IFREG | c.mode), c.bit)
        << static_cast<int>(c.fileSystem) << " " << std::oct << c.mode;
  }
}

TEST(Checker, ProgramsAndTheLauncherWithoutTheirExecBit) {
  const std::string noBit = "has no exec bit: the launcher ";
  const std::string opener = "does not start it but hands it to the desktop's opener, which ";
  const std::string keep =
      " (chmod a+x sets it; exFAT, NTFS and a disc image with Rock Ridge keep it)";
  const std::string program = "is a program but " + noBit;
  const std::string noLoader =
      "cannot open it (without the bit only a program whose loader is here starts)";
  std::ifstream trueFile("/bin/true", std::ios::binary);
  const std::string dynamic((std::istreambuf_iterator<char>(trueFile)), {});
  const std::string loader = ElfInterpreter(dynamic.substr(0, 4096));
  ASSERT_FALSE(loader.empty());
  struct Target {
    std::string name, bytes;
    unsigned mode;
    std::string finding;  // after "[MainMenuN] LinuxLink: “name” "; "" for none
    // A note where the launcher starts it all the same; a warning where it cannot.
    bool note = false;
  } targets[] = {
      {"install.sh", "#!/bin/sh\n", 0644,
       "is a shell script but " + noBit +
           "runs it as \xE2\x80\x9C/bin/sh install.sh\xE2\x80\x9D, "
           "in a terminal window where one shows it" +
           keep,
       true},
      {"setup", "\177ELF\2\1\1", 0644, program + opener + noLoader + keep},
      {"disc/setup", "\177ELF\2\1\1", 0400, program + opener + noLoader + keep},
      {"tools/run", dynamic, 0644,
       program + "starts it through its loader \xE2\x80\x9C" + loader + "\xE2\x80\x9D" + keep,
       true},
      {"tool.py", "#!/usr/bin/python3\n", 0644,
       program + opener + "shows the script as text" + keep},
      {"run.sh", "#!/bin/sh\n", 0755, ""},
      {"group.sh", "#!/bin/sh\n", 0750, ""},
      {"readme.txt", "#not a program", 0644, ""},
      {"elf.txt", "\177EL", 0644, ""},  // too short for an ELF header
  };
  const std::string launcher = "setup.ini: warning: brenvale has no exec bit: people on Linux ";
  // With autorun.sh the menu starts: a note.
  const std::string launcherNote = "setup.ini: note: brenvale has no exec bit: people on Linux ";
  struct Case {
    unsigned launcherMode;
    bool autorun;
    std::string finding;
  } cases[] = {
      {0755, true, ""},
      {0755, false, ""},
      {0644, true,
       launcherNote + "can start the menu only through autorun.sh, not by opening brenvale" + keep},
      {0400, false,
       launcher +
           "cannot start the menu, and there is no autorun.sh beside it, the one way it "
           "starts without the bit" +
           keep},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    std::string ini, report;
    for (std::size_t i = 0; i < std::size(targets); ++i) {
      const Target& t = targets[i];
      dir.Write(t.name, t.bytes, t.mode);
      // Linux's own link: Windows gets a document, and nothing but the bit is wrong.
      ini += "[MainMenu" + std::to_string(i) + "]\nCaption=" + t.name +
             "\nLink=readme.txt\nLinuxLink=" + t.name + "\n";
      if (!t.finding.empty()) {
        report += "setup.ini:" + std::to_string(4 * i + 4) + (t.note ? ": note" : ": warning") +
                  ": [MainMenu" + std::to_string(i) + "] LinuxLink: \xE2\x80\x9C" + t.name +
                  "\xE2\x80\x9D " + t.finding + "\n";
      }
    }
    dir.Write("setup.ini", ini);
    dir.Write("brenvale", "x", c.launcherMode);
    dir.Write("brenvale-arm64", "x", 0755);
    dir.Write("brenvale.exe", TinyExe());
    if (c.autorun) dir.Write("autorun.sh", "#!/bin/sh\n", 0644);
    if (!c.finding.empty()) report = c.finding + "\n" + report;
    const Report r = Check(dir);
    EXPECT_EQ(FormatFindings(r), report) << std::oct << c.launcherMode;
    // The same findings in the JSON model, as every other one.
    EXPECT_NE(ModelJson(r).find("\"line\": 8, \"text\": \"[MainMenu1] LinuxLink: "),
              std::string::npos);
    // What each target opens as, without its bit.
    for (const auto& [name, opens] : {std::pair<std::string, std::string>{"install.sh", "terminal"},
                                      {"setup", "document"},
                                      {"tools/run", "program"},
                                      {"tool.py", "document"}}) {
      EXPECT_NE(
          ModelJson(r).find("\"link\": \"" + name + "\", \"kind\": \"shell\", \"target\": \"" +
                            name + "\", \"opens\": \"" + opens + "\""),
          std::string::npos)
          << name;
    }
  }
}

TEST(Checker, TheUnbrandedStarterIsToldToBeBranded) {
  const std::string note = rules::UnbrandedNote(false);
  EXPECT_EQ(note.rfind("brenvale-check: note: ", 0), 0u) << note;
  EXPECT_NE(note.find("\"Brenvale\""), std::string::npos) << note;
  EXPECT_NE(note.find("brenvale-brand"), std::string::npos) << note;
  EXPECT_EQ(rules::UnbrandedNote(true), "");
}

TEST(Checker, FolderWithoutSetupFile) {
  TempFolder dir;
  const Report r = Check(dir);
  ASSERT_TRUE(r.readable);
  EXPECT_FALSE(r.geometryChecked);
  ASSERT_EQ(r.findings.size(), 1u);
  // About the file as a whole: no line number, and none in the JSON.
  EXPECT_EQ(FormatFindings(r),
            "setup.ini: warning: no setup file here: the launcher shows the Exit entry alone\n");
  EXPECT_NE(ModelJson(r).find("{\"file\": \"setup.ini\", \"line\": null, \"text\": \"no setup"),
            std::string::npos);
  // The model still has the main menu, as the launcher shows it: Exit alone.
  ASSERT_EQ(r.menus.size(), 1u);
  EXPECT_EQ(r.menus[0].file, "setup.ini");
  EXPECT_EQ(r.menus[0].menu, "MainMenu");
  EXPECT_TRUE(r.menus[0].items.empty());
  EXPECT_TRUE(r.menus[0].languages.empty());
  ASSERT_TRUE(r.menus[0].exit.has_value());
  EXPECT_EQ(r.menus[0].exit->caption, "Exit");
}

// UTF-16 saved without its mark reads as nothing but ignored lines: the
// encoding is named, once, about the whole file.
TEST(Checker, Utf16WithoutAByteOrderMarkIsNamed) {
  const std::string menu = "[MainMenu0]\r\nCaption=Install\r\nLink=setup.exe\r\n";
  for (const bool bigEndian : {false, true}) {
    TempFolder dir;
    std::string bytes;
    for (char c : menu) bigEndian ? (bytes += '\0', bytes += c) : (bytes += c, bytes += '\0');
    dir.Write("setup.ini", bytes);
    const std::string text = FormatFindings(Check(dir));
    const std::string named = std::string("setup.ini: warning: saved as UTF-16 (") +
                              (bigEndian ? "big" : "little") + "-endian) without a byte-order mark";
    EXPECT_NE(text.find(named), std::string::npos) << text;
  }
  TempFolder plain;
  plain.Write("setup.ini", menu);
  EXPECT_EQ(FormatFindings(Check(plain)).find("UTF-16"), std::string::npos);
}

TEST(Checker, MissingExitTranslationPointsWhereItBelongs) {
  const std::string missing =
      "warning: [Dictionary] Exit: missing, so the Exit entry reads \xE2\x80\x9C"
      "Exit\xE2\x80\x9D, while setup.ini translates it\n";
  struct Case {
    std::string de, report;
  } cases[] = {
      // No [Dictionary] at all: the file; first among the file's findings.
      {"[MainMenu0]\nCaption=Eins\nLink=\n[Languages]\nEn=setup.ini\n",
       "de.ini: " + missing +
           "de.ini:3: warning: [MainMenu0] Link: empty: activating \xE2\x80\x9C"
           "Eins\xE2\x80\x9D shows the error \xE2\x80\x9CRange check error.\xE2\x80\x9D\n"},
      // The section without the key: its header.
      {"[MainMenu0]\nCaption=Eins\nLink={MainMenu}\n[Languages]\nEn=setup.ini\n[Dictionary]\n"
       "Back=Zur\xC3\xBC"
       "ck\n",
       "de.ini:6: " + missing +
           "de.ini:7: note: [Dictionary] Back: the launcher reads no such key; it shows no such "
           "word (a word kept for another language's file or a later launcher does no harm)\n"},
      // The key with an empty value: its line.
      {"[MainMenu0]\nCaption=Eins\nLink={MainMenu}\n[Languages]\nEn=setup.ini\n[Dictionary]\n"
       "Exit=\n",
       "de.ini:7: " + missing},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    dir.Write("setup.ini",
              "[MainMenu0]\nCaption=One\nLink={MainMenu}\n[Languages]\nDe=de.ini\n"
              "[Dictionary]\nExit=Quit\n");
    dir.Write("de.ini", c.de);
    EXPECT_EQ(FormatFindings(Check(dir)), c.report) << c.de;
  }
}

// The error boxes as each setup file's language has them: in the model, and
// in the findings that quote them.
TEST(Checker, BoxTextsAreThoseOfTheMenusLanguage) {
  TempFolder dir;
  dir.Write("run.sh", "#!/bin/sh\n", 0755);
  dir.Write("setup.ini",
            "[MainMenu0]\nCaption=Leer\n[MainMenu1]\nCaption=Skript\nLink=run.sh\n"
            "[MainMenu2]\nCaption=English\nLink=#en.ini\n"
            "[Dictionary]\nError=Fehler\nRange check error=Bereichs\xFC" "berschreitung\n"
            "An error %d occured while executing=Fehler %d beim Ausf\xFChren von\n");
  dir.Write("en.ini", "[MainMenu0]\nCaption=Empty\nTitle=T\n");
  const Report r = Check(dir);
  ASSERT_EQ(r.menus.size(), 2u);
  const BoxModel& de = r.menus[0].boxes;
  EXPECT_EQ(de.caption, "Fehler");
  EXPECT_EQ(de.button, "OK");
  EXPECT_EQ(de.notFound, "Unable to find file:\r");
  EXPECT_EQ(de.failed, "Fehler %d beim Ausf\xC3\xBChren von \r");
  EXPECT_EQ(de.rangeError, "Bereichs\xC3\xBC" "berschreitung.");
  // A titled menu's file, whose layout reads no dictionary, has its own words.
  EXPECT_EQ(r.menus[1].boxes.caption, "Error");
  EXPECT_EQ(r.menus[1].boxes.rangeError, "Range check error.");
  const std::string findings = FormatFindings(r);
  EXPECT_NE(findings.find("setup.ini:1: warning: [MainMenu0] Link: empty: activating \xE2\x80\x9C"
                          "Leer\xE2\x80\x9D shows the error \xE2\x80\x9C"
                          "Bereichs\xC3\xBC" "berschreitung.\xE2\x80\x9D\n"),
            std::string::npos)
      << findings;
  EXPECT_NE(findings.find("on Windows it gives \xE2\x80\x9C"
                          "Fehler 31 beim Ausf\xC3\xBChren von\xE2\x80\x9D"),
            std::string::npos)
      << findings;
  EXPECT_NE(findings.find("en.ini:1: warning: [MainMenu0] Link: empty: activating \xE2\x80\x9C"
                          "Empty\xE2\x80\x9D shows the error \xE2\x80\x9CRange check error."),
            std::string::npos)
      << findings;
  EXPECT_NE(ModelJson(r).find("\"boxes\": {\"caption\": \"Fehler\", \"button\": \"OK\", "
                              "\"not_found\": \"Unable to find file:\\u000a\""),
            std::string::npos);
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

// The description-box findings of a one-file folder, measured with every
// character one pixel wide: a caption's width in pixels is its length.
std::string DescriptionBoxFindings(const std::string& ini) {
  TempFolder dir;
  dir.Write("setup.ini", ini);
  test::FakeSurface surface;
  for (auto& entry : surface.charWidth) entry.second = 1;
  const Report r = CheckFolder(dir.path(), &surface, [](const std::string&) { return DescriptionLayout{}; });
  std::string out;
  for (const Finding& f : r.findings) {
    if (f.text.find("description box") == std::string::npos) continue;
    out += std::to_string(f.line) + ": " + f.text + "\n";
  }
  return out;
}

TEST(Checker, CaptionUnderTheDescriptionBoxOfAnotherEntry) {
  // The wording once, in full.
  EXPECT_EQ(
      DescriptionBoxFindings("[MainMenu0]\nCaption=" + std::string(115, 'w') +
                             "\n[MainMenu1]\nCaption=B\nDescription=Said\n"),
      "2: \xE2\x80\x9C" + std::string(115, 'w') +
          "\xE2\x80\x9D runs 3 pixels under the description box, which shows when "
          "\xE2\x80\x9C"
          "B\xE2\x80\x9D is highlighted: at most 112 pixels fit (from its left at 80 to the box "
          "at 192)\n");

  // Then where, how far, over whom and what fits.
  auto item = [](int i, const std::string& caption, bool described,
                 const std::string& menu = "MainMenu", const std::string& link = "{MainMenu}") {
    // Three lines, four with the description.
    return "[" + menu + std::to_string(i) + "]\nCaption=" + caption + "\nLink=" + link + "\n" +
           (described ? "Description=Said\n" : "");
  };
  auto under = [](int line, const std::string& caption, int pixels, const std::string& other,
                  int fits, int left) {
    return std::to_string(line) + ": \xE2\x80\x9C" + caption + "\xE2\x80\x9D runs " +
           std::to_string(pixels) + (pixels == 1 ? " pixel" : " pixels") +
           " under the description box, which shows when \xE2\x80\x9C" + other +
           "\xE2\x80\x9D is highlighted: at most " + std::to_string(fits) +
           " pixels fit (from its left at " + std::to_string(left) + " to the box at 192)\n";
  };
  const std::string wide(113, 'w'), fits(112, 'f');  // from 80, the box begins 112 further
  const std::string bold(84, 'b');                   // from 109, 83 further
  struct Case {
    const char* name;
    std::string ini, findings;
  } cases[] = {
      {"ends exactly at the box's left edge", item(0, fits, false) + item(1, "B", true), ""},
      {"one pixel under it", item(0, wide, false) + item(1, "B", true),
       under(2, wide, 1, "B", 112, 80)},
      {"the first other entry with a description is named",
       item(0, "A", true) + item(1, wide + "ww", true) + item(2, "C", true),
       under(6, wide + "ww", 3, "A", 112, 80)},
      {"its own description alone", item(0, wide, true) + item(1, "B", false), ""},
      {"no entry has one", item(0, wide, false) + item(1, "B", false), ""},
      // Item 3 at top 210 shares the box's last row (82 + 129 = 211); item 4 at 240 does not.
      {"item 3",
       item(0, "A", true) + item(1, "B", false) + item(2, "C", false) + item(3, wide, false),
       under(12, wide, 1, "A", 112, 80)},
      {"item 4",
       item(0, "A", true) + item(1, "B", false) + item(2, "C", false) + item(3, "D", false) +
           item(4, wide, false),
       ""},
      // The box shows over the Exit entry and the title as well.
      {"the Exit entry, at its translation",
       item(0, "A", true) + "[Dictionary]\nExit=" + wide + "\n", under(6, wide, 1, "A", 112, 80)},
      {"a title, at its Title key, and a bold entry at 109",
       item(0, "Sub", false, "MainMenu", "{Sub}") + "[Sub0]\nTitle=" + wide + "\nCaption=" + bold +
           "\nLink={MainMenu}\n" + item(1, "Two", true, "Sub"),
       under(5, wide, 1, "Two", 112, 80) + under(6, bold, 1, "Two", 83, 109)},
  };
  for (const Case& c : cases) EXPECT_EQ(DescriptionBoxFindings(c.ini), c.findings) << c.name;
}

TEST(Checker, HotspotsThatThePicturesSizeCutsOff) {
  auto found = [](int width, int height) {
    Findings out;
    rules::CutHotspots(out, {width, height});
    std::string text;
    for (const Finding& f : std::move(out).Sorted()) text += f.file + ": " + f.text + "\n";
    return text;
  };
  const std::string advice =
      "; a picture of at least 601 by 387 keeps both whole (one of at most 448 by 362 leaves "
      "both out)\n";
  struct Case {
    int width, height;
    std::string shape1, shape2;  // what the finding says of each; both empty: no finding
  } cases[] = {
      {400, 350, "", ""},  // the built-in picture: neither can be reached
      {448, 362, "", ""},  // each ends just outside
      {601, 387, "", ""},  // both whole
      {800, 600, "", ""},
      {500, 380, "keeps 52 by 108 of it", "keeps 177 by 18 of it"},
      {449, 350, "keeps 1 by 78 of it", "lies wholly outside"},
      {400, 363, "lies wholly outside", "keeps 177 by 1 of it"},
      {601, 386, "is whole", "keeps 177 by 24 of it"},
  };
  for (const Case& c : cases) {
    const std::string want =
        c.shape1.empty()
            ? ""
            : "brenvale: the " + std::to_string(c.width) + " by " + std::to_string(c.height) +
                  " picture cuts off the hotspots that open the web site: Shape1 at 448, 272, "
                  "153 by 113 " +
                  c.shape1 + "; Shape2 at 32, 362, 177 by 25 " + c.shape2 + advice;
    EXPECT_EQ(found(c.width, c.height), want) << c.width << " x " << c.height;
  }
}

TEST(Checker, WhatAScreenReaderHasToRead) {
  using A = Audible;
  struct Case {
    const char* caption;  // bytes as a setup file holds them
    Audible audible;
  } cases[] = {
      {"Install", A::kWords},
      {"&Install", A::kWords},
      {"Save && Exit", A::kWords},
      {"&", A::kNothing},  // a trailing marker shows nothing
      {"&&", A::kMarksOnly},
      {"&\xE2\x80\xA6", A::kMarksOnly},  // the marker underlines the ellipsis
      {"...", A::kMarksOnly},
      {"-->", A::kMarksOnly},
      {"\xE2\x82\xAC", A::kMarksOnly},      // a euro sign
      {"\xE2\x82\xAC 5", A::kWords},        // with a digit
      {"\xF0\x9F\x99\x82", A::kMarksOnly},  // an emoji
      {"\xCC\x81", A::kMarksOnly},          // a combining accent on nothing
      {"e\xCC\x81", A::kWords},
      {" ", A::kBlanks},
      {"\t", A::kBlanks},
      {"\xC2\xA0\xE3\x80\x80", A::kBlanks},                     // no-break and ideographic spaces
      {"\xE2\x80\x8B\xC2\xAD", A::kBlanks},                     // zero-width space, soft hyphen
      {"\xD9\xA1\xD9\xA2", A::kWords},                          // Arabic-Indic digits
      {"\xE5\xAE\x89\xE8\xA3\x85", A::kWords},                  // Chinese
      {"\xD0\x92\xD1\x8B\xD1\x85\xD0\xBE\xD0\xB4", A::kWords},  // Cyrillic
      {"\xC2\xB2", A::kWords},                                  // a superscript digit is a number
      // Windows-1252, decoded as the launcher does.
      {"\x85", A::kMarksOnly},       // an ellipsis
      {"\x95 \x97", A::kMarksOnly},  // a bullet and a dash
      {"\xDC", A::kWords},           // U with diaeresis
      {"\xB9", A::kWords},           // superscript one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AudibleIn(ShownCaption(c.caption)), c.audible) << c.caption;
  }
}

TEST(Checker, CaptionsThatReadAlike) {
  struct Case {
    const char *a, *b;  // shown text, UTF-8
    bool alike;
  } cases[] = {
      {"Install", "install", true},
      {"Install", " INSTALL  ", true},
      {"Read me", "read\xC2\xA0\tme", true},           // any run of blanks is one pause
      {"Installation", "Instal\xC2\xADlation", true},  // a soft hyphen is not heard
      {"\xC3\x9C"
       "ber",
       "\xC3\xBC"
       "ber",
       true},
      {"\xD0\xA3\xD0\xA1\xD0\xA2\xD0\x90\xD0\x9D\xD0\x9E\xD0\x92\xD0\x9A\xD0\x90",
       "\xD1\x83\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB0", true},
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1",
       true},  // Greek
      {"Readme", "Read me", false},
      {"Install", "Install it", false},
      {"Save & Exit", "Save Exit", false},  // the mark is read
      {"Install 1", "Install 2", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HeardAs(c.a) == HeardAs(c.b), c.alike) << c.a << " / " << c.b;
  }
}

// The screen-reader findings of a folder, line and text.
std::string SpokenFindings(const TempFolder& dir) {
  std::string out;
  for (const Finding& f : Check(dir).findings) {
    if (f.text.find("screen reader") == std::string::npos) continue;
    out += f.file + ":" + std::to_string(f.line) + ": " + f.text + "\n";
  }
  return out;
}

TEST(Checker, CaptionsReadAlikeOnlyWithinOneMenu) {
  const std::string same = " is read the same as ";
  const std::string apart = " by a screen reader, whose user cannot tell the two entries apart\n";
  struct Case {
    const char* name;
    std::string setup, other;  // setup.ini, two.ini
    std::string findings;
  } cases[] = {
      {"in two menus of one file",
       "[MainMenu0]\nCaption=Back\nLink={Sub}\n[Sub0]\nCaption=back\nLink={MainMenu}\n", "", ""},
      {"in the same menu of two files",
       "[MainMenu0]\nCaption=Install\nLink={MainMenu}\n[Languages]\nOne=setup.ini\nTwo=two.ini\n",
       "[MainMenu0]\nCaption=install\nLink={MainMenu}\n[Languages]\nOne=setup.ini\n", ""},
      {"a title is no entry",
       "[MainMenu0]\nCaption=More\nLink={More}\n[More0]\nTitle=More\nCaption=more\n"
       "Link={MainMenu}\n",
       "", ""},
      {"the Exit entry, built in: the item is reported",
       "[MainMenu0]\nCaption=EXIT\nLink={MainMenu}\n", "",
       "setup.ini:2: [MainMenu0] Caption: \xE2\x80\x9C"
       "EXIT\xE2\x80\x9D" +
           same + "the Exit entry \xE2\x80\x9C" + "Exit\xE2\x80\x9D" + apart},
      {"the second and third are reported, each naming the first",
       "[MainMenu0]\nCaption=A\nLink={MainMenu}\n[MainMenu1]\nCaption=a\nLink={MainMenu}\n"
       "[MainMenu2]\nCaption=&A\nLink={MainMenu}\n",
       "",
       "setup.ini:5: [MainMenu1] Caption: \xE2\x80\x9C"
       "a\xE2\x80\x9D" +
           same + "\xE2\x80\x9C" + "A\xE2\x80\x9D ([MainMenu0])" + apart +
           "setup.ini:8: [MainMenu2] Caption: \xE2\x80\x9C&A\xE2\x80\x9D" + same + "\xE2\x80\x9C" +
           "A\xE2\x80\x9D ([MainMenu0])" + apart},
      // Reported once, though the column shows in both menus of the file.
      {"a language name as an item's caption",
       "[MainMenu0]\nCaption=Sub\nLink={Sub}\n[Sub0]\nCaption=Deutsch\nLink={MainMenu}\n"
       "[Languages]\nEnglish=setup.ini\nDeutsch=two.ini\n",
       "[MainMenu0]\nCaption=Eins\nLink={MainMenu}\n[Sub0]\nCaption=Zur\xC3\xBC"
       "ck\nLink={MainMenu}\n[Languages]\nEnglish=setup.ini\n",
       "setup.ini:9: [Languages] Deutsch:" + same + "\xE2\x80\x9C" +
           "Deutsch\xE2\x80\x9D ([Sub0])" + apart},
      {"the title's own findings, at its Title key",
       "[MainMenu0]\nCaption=More\nLink={More}\n[More0]\nCaption=Back\nLink={MainMenu}\n"
       "[More1]\nCaption=Two\nTitle=&\nLink={MainMenu}\n",
       "",
       "setup.ini:9: [More1] Title: \xE2\x80\x9C&\xE2\x80\x9D shows no text (a single '&' is a "
       "marker and is not shown): a screen reader has nothing to read for the menu's title\n"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    dir.Write("setup.ini", c.setup);
    if (!c.other.empty()) dir.Write("two.ini", c.other);
    EXPECT_EQ(SpokenFindings(dir), c.findings) << c.name;
  }
}

TEST(Checker, JsonEscapesEveryByteOutsidePrintableAscii) {
  // UTF-8 as it is, Windows-1252 as its UTF-8, controls escaped.
  EXPECT_EQ(JsonString("a\"b\\c\td\xC3\xA7\x7f"), "\"a\\\"b\\\\c\\u0009d\xC3\xA7\\u007f\"");
  EXPECT_EQ(JsonString("Fran\xE7"
                       "ais \x80"),
            "\"Fran\xC3\xA7"
            "ais \xE2\x82\xAC\"");
}

// Each finding names the section its line lies in, and the menu item that
// section is, as data: the previews link a finding to its item's picture by them.
TEST(Checker, FindingsCarryTheirSectionAndMenuItem) {
  TempFolder dir;
  dir.Write("brenvale", "#!/bin/sh\n", 0755);
  dir.Write("brenvale-arm64", "#!/bin/sh\n", 0755);
  dir.Write("brenvale.exe", TinyExe());
  dir.Write("setup.ini",
            "[MainMenu0]\n"               // 1
            "Caption=Menu one\n"          // 2
            "Link={Menu1}\n"              // 3
            "[MainMenu1]\n"               // 4
            "Caption=Missing\n"           // 5
            "Link=missing.pdf\n"          // 6
            "[MainMenu3]\n"               // 7: after a gap, never read
            "Caption=Lost\n"              // 8
            "[Menu10]\n"                  // 9
            "Caption=In Menu1, item 0\n"  // 10
            "Link=gone.txt\n"             // 11
            "[menu12]\n"                  // 12: item 2 of Menu1, never read
            "Caption=x\n"                 // 13
            "[MAINMENU1]\n"               // 14: repeated, passed over
            "Link=ignored.pdf\n");        // 15
  const Report r = Check(dir);
  struct Where {
    std::string section, menu;
    int item;
  };
  const std::map<int, Where> expected = {
      {6, {"MainMenu1", "MainMenu", 1}},
      {7, {"MainMenu3", "MainMenu", 3}},
      {11, {"Menu10", "Menu1", 0}},
      {12, {"menu12", "Menu1", 2}},
      {14, {"", "", -1}},
      {15, {"", "", -1}},
  };
  std::set<int> seen;
  for (const Finding& f : r.findings) {
    if (f.file != "setup.ini") continue;
    SCOPED_TRACE(std::to_string(f.line) + ": " + f.text);
    const auto it = expected.find(f.line);
    if (it == expected.end()) continue;
    seen.insert(f.line);
    EXPECT_EQ(f.section, it->second.section);
    EXPECT_EQ(f.menu, it->second.menu);
    EXPECT_EQ(f.item, it->second.item);
  }
  EXPECT_EQ(seen, (std::set<int>{6, 7, 11, 12, 14}));
  for (const Finding& f : r.findings) {
    if (f.line == 0) {
      EXPECT_EQ(f.section, "") << f.text;
    }
  }
}

}  // namespace
}  // namespace brenvale

namespace brenvale {
namespace {

using test::TempFolder;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const std::string kQ = "\xE2\x80\x9C", kEq = "\xE2\x80\x9D";  // the findings' quotes

// Every key that nothing reads, on its own line, with the nearest known key:
// the typos that once gave no finding, or one on another line.
TEST(Checker, KeysThatNothingReads) {
  struct Case {
    const char* name;
    std::string ini;  // setup.ini after "[MainMenu0]\nCaption=Read me\nLink=a.txt\n"
    std::vector<std::string> said, unsaid;
  } cases[] = {
      {"a misspelt Description",
       "Descripton=What it is\n",
       {"setup.ini:4: warning: [MainMenu0] Descripton: the launcher reads no such key, so this "
        "line does nothing: did you mean " +
        kQ + "Description" + kEq + "?\n"},
       {}},
      {"a misspelt LinuxLink, beside a Link Linux may not run",
       "[MainMenu1]\nCaption=Setup\nLink=setup.exe\nLinuxLnik=a.txt\n",
       {"setup.ini:6: warning: [MainMenu1] Link: " + kQ + "setup.exe" + kEq +
            " is a Windows program",
        "setup.ini:7: warning: [MainMenu1] LinuxLnik: the launcher reads no such key, so this "
        "line does nothing: did you mean " +
            kQ + "LinuxLink" + kEq + "?\n"},
       {}},
      {"a misspelt Caption, which ends the menu",
       "[MainMenu1]\nCaptoin=Tools\nLink=a.txt\n[MainMenu2]\nCaption=Lost\n",
       {"setup.ini:5: warning: [MainMenu1] Captoin: the launcher reads no such key, so this line "
        "does nothing: did you mean " +
            kQ + "Caption" + kEq +
            "? Without a Caption, [MainMenu1] "
            "is no entry and ends its menu: the sections after it are never read\n",
        "setup.ini:7: warning: [MainMenu2]: never read: [MainMenu1] before it has no Caption"},
       {}},
      // The profile functions ignore letter case.
      {"known keys in any letter case",
       "DESCRIPTION=x\nlinuxlink=a.txt\n[MainMenu1]\ncaption=B\n",
       {},
       {"reads no such key"}},
      {"a key near none",
       "Colour=red\n",
       {"setup.ini:4: warning: [MainMenu0] Colour: the launcher reads no such key, so this line "
        "does nothing (it reads Caption, Link, LinuxLink, Description and Title)\n"},
       {}},
      {"a section of a menu never reached is no menu section",
       "[Other0]\nColour=red\n",
       {},
       {"Colour"}},
      {"the dictionary: a misspelt word warns, another word is a note",
       "[Dictionary]\nExti=Quit\nBack=Zur\xC3\xBC"
       "ck\nerror=Fehler\n",
       {"setup.ini:5: warning: [Dictionary] Exti: the launcher reads no such key, so this line "
        "does nothing: did you mean " +
            kQ + "Exit" + kEq + "?\n",
        "setup.ini:6: note: [Dictionary] Back: the launcher reads no such key; it shows no such "
        "word"},
       {"[Dictionary] error"}},
      {"language names are names",
       "[Languages]\nEnglsh=setup.ini\nCaptoin=setup.ini\n",
       {},
       {"reads no such key"}},
      {"a comment after a value",
       "[MainMenu1]\nCaption=Samples\nLink=docs ; the samples\n",
       {"setup.ini:6: warning: [MainMenu1] Link: " + kQ + "docs ; the samples" + kEq +
            " names nothing that exists\n",
        "setup.ini:6: note: [MainMenu1] Link: " + kQ + "; the samples" + kEq +
            " looks like a comment, but a ';' starts one only at the beginning of a line: the "
            "launcher reads the whole " +
            kQ + "docs ; the samples" + kEq + " as the value\n"},
       {}},
      {"a ';' inside a word is no comment",
       "[MainMenu1]\nCaption=A;B\nLink=a.txt\n",
       {},
       {"looks like a comment"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    dir.Write("a.txt", "a");
    dir.Write("setup.exe", "MZ");
    dir.Write("setup.ini", "[MainMenu0]\nCaption=Read me\nLink=a.txt\n" + c.ini);
    const std::string report = FormatFindings(Check(dir));
    for (const std::string& s : c.said) EXPECT_TRUE(Has(report, s)) << s << "\n---\n" << report;
    for (const std::string& s : c.unsaid) EXPECT_FALSE(Has(report, s)) << s << "\n---\n" << report;
  }
}

// autorun.inf's [autorun] as Windows reads it: a shell\VERB key names a verb.
TEST(Checker, AutorunKeysThatWindowsDoesNotRead) {
  TempFolder dir;
  dir.Write("setup.ini", "[MainMenu0]\nCaption=Quit\nLink={MainMenu}\n");
  dir.Write("autorun.inf",
            "[autorun]\nOpen=brenvale.exe\nicon=brenvale.exe,0\nlable=Disc\n"
            "shell\\install\\command=setup.exe\n[Content]\nMusicFiles=false\n");
  EXPECT_EQ(FormatFindings(Check(dir)),
            "autorun.inf:4: warning: [autorun] lable: Windows reads no such key, so this line does "
            "nothing: did you mean " +
                kQ + "label" + kEq + "?\n");
}

TEST(Checker, NearestKnownKey) {
  const std::vector<std::string_view> known{"Caption", "Link", "LinuxLink", "Description", "Title"};
  struct {
    const char* key;
    const char* nearest;
  } cases[] = {
      {"Captoin", "Caption"},
      {"LINUXLNIK", "LinuxLink"},
      {"Descripton", "Description"},
      {"Lnk", "Link"},
      {"Titel", "Title"},
      {"Tile", "Title"},
      {"Colour", ""},
      {"Li", ""},
      {"Caption2", "Caption"},
      {"Linkk", "Link"},  // nearer Link than LinuxLink
  };
  for (const auto& c : cases) EXPECT_EQ(rules::NearestKey(c.key, known), c.nearest) << c.key;
}

// A medium on a FAT stick, as a desktop mounts one (the mount table a
// fixture, as this kernel mounts no FAT here): every file lacks its exec
// bit, the launcher starts the script and the program all the same, so the
// check passes with notes; a noexec mount is a warning, as nothing starts.
TEST(Checker, FatStickChecksCleanAndNoexecDoesNot) {
  TempFolder dir;
  std::ifstream trueFile("/bin/true", std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(trueFile)), {});
  dir.Write("brenvale", "#!/bin/sh\n", 0755);
  dir.Write("brenvale-arm64", "#!/bin/sh\n", 0755);
  dir.Write("brenvale.exe", TinyExe(), 0755);
  dir.Write("autorun.sh", "#!/bin/sh\n", 0755);
  dir.Write("install.sh", "#!/bin/sh\n", 0755);
  dir.Write("tools/run", program, 0755);
  dir.Write("readme.txt", "read me");
  dir.Write("setup.exe", "MZ");
  dir.Write("setup.ini",
            "[MainMenu0]\nCaption=Read me\nLink=readme.txt\n"
            "[MainMenu1]\nCaption=Install\nLink=setup.exe\nLinuxLink=install.sh\n"
            "[MainMenu2]\nCaption=Run\nLink=setup.exe\nLinuxLink=tools/run\n");
  char* real = realpath(dir.path().c_str(), nullptr);
  const std::string mountPoint = real;
  std::free(real);
  for (const std::string options : {"rw,nosuid,nodev,relatime", "rw,nosuid,nodev,noexec"}) {
    SCOPED_TRACE(options);
    const std::vector<MountEntry> table = ParseMountInfo(
        "36 25 8:17 / " + mountPoint + " " + options + " shared:1 - vfat /dev/sdb1 rw\n");
    CheckSetup setup;
    setup.mounts = &table;
    const Report r = CheckFolder(dir.path(), setup);
    const std::string report = FormatFindings(r);
    EXPECT_TRUE(Has(report, "setup.ini: note: brenvale lies on a FAT file system")) << report;
    EXPECT_TRUE(Has(report, "setup.ini:7: note: [MainMenu1] LinuxLink: " + kQ + "install.sh" + kEq +
                                " is a shell script but lies on a FAT file system"))
        << report;
    EXPECT_TRUE(Has(report, "setup.ini:11: note: [MainMenu2] LinuxLink: " + kQ + "tools/run" + kEq +
                                " is a program but lies on a FAT file system"))
        << report;
    const bool noexec = Has(options, "noexec");
    EXPECT_EQ(Has(report, "setup.ini: warning: the folder lies on a mount with noexec (" + kQ +
                              mountPoint + kEq + "): nothing on it starts as a program here"),
              noexec)
        << report;
    EXPECT_EQ(r.Fails(), noexec) << report;
  }
}

// Findings of one kind beyond the cap are summed up in one; a finding made
// again (every menu of a file shares its language column) counts once.
TEST(Checker, FindingsOfOneKindOverTheCap) {
  Findings f;
  for (int i = 0; i < 3; ++i) f.Add("setup.ini", 7, "again");
  for (int line = 1; line <= 250; ++line) f.Add("setup.ini", 10 + line, "bad line");
  for (int line = 250; line >= 1; --line) f.Add("setup.ini", 10 + line, "bad line");  // again
  for (int line = 1; line <= 101; ++line) {
    f.Add("de.ini", line, "[S" + std::to_string(line) + "]: never read", "never read");
  }
  const std::vector<Finding> out = std::move(f).Sorted();
  std::map<std::string, std::vector<const Finding*>> byText;
  for (const Finding& x : out) byText[x.file + ":" + x.text].push_back(&x);
  EXPECT_EQ(byText["setup.ini:again"].size(), 1u);
  EXPECT_EQ(byText["setup.ini:bad line"].size(), kMaxFindingsOfAKind);
  const std::string summary =
      "bad line (and 149 more such lines after it, the last at line 260, not listed one by one)";
  ASSERT_EQ(byText["setup.ini:" + summary].size(), 1u);
  EXPECT_EQ(byText["setup.ini:" + summary][0]->line, 111);
  // One more than the cap: the last is listed as it is.
  EXPECT_EQ(byText["de.ini:[S101]: never read"].size(), 1u);
  EXPECT_EQ(out.size(), 1 + kMaxFindingsOfAKind + 1 + kMaxFindingsOfAKind + 1);
}

// A generated file of many bad lines gives a bounded report.
TEST(Checker, ManyBadLinesGiveABoundedReport) {
  TempFolder dir;
  std::string ini = "[MainMenu0]\nCaption=Quit\nLink={MainMenu}\n";
  for (int i = 0; i < 20000; ++i) ini += "[\n";
  dir.Write("setup.ini", ini);
  const Report r = Check(dir);
  ASSERT_EQ(r.findings.size(), kMaxFindingsOfAKind + 1);
  EXPECT_EQ(r.findings.back().line, 4 + static_cast<int>(kMaxFindingsOfAKind));
  EXPECT_TRUE(Has(r.findings.back().text,
                  "(and 19899 more such lines after it, the last at "
                  "line 20003, not listed one by one)"))
      << r.findings.back().text;
  // Located as the others: the section the lines stay in.
  EXPECT_EQ(r.findings.back().section, "MainMenu0");
}

// Names longer than the disc image's Joliet names keep, in UTF-16 units.
TEST(Checker, NamesLongerThanJolietKeeps) {
  const std::string e = "\xC3\xA9", emoji = "\xF0\x9F\x93\x80";  // 1 and 2 UTF-16 units
  struct {
    std::string name;
    std::size_t units;  // 0: no finding
  } cases[] = {
      {std::string(kJolietNameUnits, 'a'), 0},
      {std::string(kJolietNameUnits + 1, 'a'), kJolietNameUnits + 1},
      {[&] {
         std::string s;
         for (std::size_t i = 0; i < kJolietNameUnits; ++i) s += e;
         return s;
       }(),
       0},
      {[&] {
         std::string s;
         for (int i = 0; i < 52; ++i) s += emoji;
         return s;
       }(),
       104},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    dir.Write("setup.ini", "[MainMenu0]\nCaption=Quit\nLink={MainMenu}\n");
    dir.Write("docs/" + c.name, "x");
    const std::string report = FormatFindings(Check(dir));
    if (c.units == 0) {
      EXPECT_EQ(report, "") << c.name.size();
    } else {
      EXPECT_EQ(report, "docs/" + c.name + ": warning: its name is " + std::to_string(c.units) +
                            " characters (UTF-16 units) long; a disc image keeps " +
                            std::to_string(kJolietNameUnits) +
                            " of them in the Joliet names that Windows reads, so Windows sees "
                            "the name cut and a link to it fails there\n");
    }
  }
}

// The exe's own brand, from its resources: a finding where it is another
// than the Linux launcher's; a file that is no Windows program is a warning.
TEST(Checker, TheTwoLaunchersBrands) {
  namespace h = test::handmade;
  // A BMP's headers say its size; the brand carries the file's bytes.
  auto bmp = [](int w, int h) {
    std::vector<unsigned char> b(54, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 14, 40), Put32(b, 18, static_cast<std::uint32_t>(w)),
        Put32(b, 22, static_cast<std::uint32_t>(h));
    return b;
  };
  auto exeWith = [&](const std::optional<Brand>& brand, int builtInWidth, int builtInHeight) {
    std::vector<pe::Resource> res;
    std::vector<unsigned char> dib = bmp(builtInWidth, builtInHeight);
    dib.erase(dib.begin(), dib.begin() + 14);  // a bitmap resource has no file header
    res.push_back({pe::ResourceKey::Id(2), pe::ResourceKey::Id(101), 0x409, 0, dib});
    if (brand) {
      res.push_back({pe::ResourceKey::Id(pe::kRtRcData), pe::ResourceKey::Id(102), 0x409, 0,
                     EncodeBrand(*brand)});
    }
    std::string error;
    const auto tree = pe::BuildTree(res, h::kSectionAlignment, error);
    EXPECT_TRUE(tree) << error;
    const h::Bytes img = h::MakeImage({false, {{".rsrc", *tree}}, {}});
    return std::string(img.begin(), img.end());
  };
  Brand quill;
  quill.picture = bmp(560, 380);
  quill.title = "Quillmark";
  const std::string differ = "brenvale.exe: warning: carries another brand than brenvale: ";
  struct {
    const char* name;
    std::string exe;
    std::string finding;  // "" for none
  } cases[] = {
      {"both unbranded", exeWith(std::nullopt, 400, 350), ""},
      {"the exe branded alone", exeWith(quill, 400, 350),
       differ + "its picture is 560 by 380, brenvale's 400 by 350, and its title is " + kQ +
           "Quillmark" + kEq + ", brenvale's " + kQ + "Brenvale" + kEq +
           ": the menu looks different on Windows than on Linux (brenvale-brand brands both "
           "from the same files)\n"},
      {"a title alone", exeWith(Brand{{}, {}, {}, "Quillmark"}, 400, 350),
       differ + "its title is " + kQ + "Quillmark" + kEq + ", brenvale's " + kQ + "Brenvale" + kEq +
           ": the menu looks different on Windows than on Linux (brenvale-brand brands "
           "both from the same files)\n"},
      {"no Windows program", "MZ and nothing",
       "brenvale.exe: warning: cannot be read as a Windows program ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    dir.Write("setup.ini", "[MainMenu0]\nCaption=Quit\nLink={MainMenu}\n");
    dir.Write("brenvale", "#!/bin/sh\n", 0755);
    dir.Write("brenvale-arm64", "#!/bin/sh\n", 0755);
    dir.Write("brenvale.exe", c.exe);
    const std::string report = FormatFindings(Check(dir));
    if (c.finding.empty()) {
      EXPECT_EQ(report, "");
    } else {
      EXPECT_EQ(report.substr(0, c.finding.size()), c.finding) << report;
    }
    if (std::string(c.name) == "the exe branded alone") {
      const LauncherLook look = WindowsLauncherLook(dir.path() + "brenvale.exe");
      EXPECT_TRUE(look.branded);
      EXPECT_EQ(look.picture.Width, 560);
      EXPECT_EQ(look.picture.Height, 380);
    }
  }
}

TEST(Checker, PictureFileSizes) {
  const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                               'I',  'H', 'D', 'R', 0,    0,    2,    0x30, 0, 0, 1, 0x7C};
  const TSize p = PictureFileSize(png, sizeof png);
  EXPECT_EQ(p.Width, 560);
  EXPECT_EQ(p.Height, 380);
  std::vector<unsigned char> bmp(54, 0);
  bmp[0] = 'B', bmp[1] = 'M';
  Put32(bmp, 14, 40), Put32(bmp, 18, 400), Put32(bmp, 22, static_cast<std::uint32_t>(-350));
  const TSize b = PictureFileSize(bmp.data(), bmp.size());  // top-down: a negative height
  EXPECT_EQ(b.Width, 400);
  EXPECT_EQ(b.Height, 350);
  EXPECT_EQ(PictureFileSize(png, 20).Width, 0);  // cut short
  EXPECT_EQ(PictureFileSize(bmp.data(), 20).Width, 0);
}

// A file name that is not UTF-8 keeps its bytes in the JSON findings, as in the menus.
TEST(Checker, JsonFindingsKeepTheBytesOfAFileName) {
  TempFolder dir;
  dir.Write("setup.ini", "[MainMenu0]\nCaption=One\nLink={MainMenu}\n[Languages]\nDe=d\xE9.ini\n");
  dir.Write("d\xE9.ini", "[MainMenu0]\nCaption=Eins\nLink=\n[Languages]\nEn=setup.ini\n");
  const std::string json = ModelJson(Check(dir));
  EXPECT_TRUE(
      Has(json, "{\"file\": \"d\xC3\xA9.ini\", \"file_bytes\": \"64e92e696e69\", \"line\": 3,"))
      << json;
  EXPECT_TRUE(Has(json, "\"severity\": \"warning\"}")) << json;
}

}  // namespace
}  // namespace brenvale

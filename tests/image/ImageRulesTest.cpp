// The rules of what a disc image holds: names, labels and modes.
#include "image/ImageRules.h"

#include <gtest/gtest.h>

#include <string>

namespace brenvale {
namespace {

// A name Joliet can hold gives an empty string; a refused one gives a reason, of which the table
// pins a part. The last row breaks two rules at once and fixes how reasons combine: the forbidden
// character comes first, then "; ", then the length, 2 + 103 = 105.
TEST(JolietName, HoldsOrSaysWhy) {
  // Exactly at the limit, so it must pass alone, while a103 + "b" at 104 must fail.
  const std::string a103(103, 'a');
  // 103 characters, most of them two bytes long: the limit counts characters.
  std::string u103;
  // The loop leaves 206 bytes, so a check on size() would refuse a name that has to pass. With
  // ".pdf" added the expected count is 103 + 4 = 107, not 210.
  for (int i = 0; i < 103; ++i) u103 += "\xC3\xBC";  // ü
  const struct {
    // An owning string, since rows such as a103 + "b" are built at run time and a pointer into
    // that temporary would dangle. Literals like "\xC3\x9C" "bersicht.pdf" are split because a hex
    // escape takes in every hex digit after it, and b and e are hex digits.
    std::string name;
    const char* why;  // a part of the reason, or nullptr when Joliet holds the name
  } cases[] = {
      {"Readme.txt", nullptr},
      {"\xC3\x9C"
       "bersicht.pdf",
       nullptr},                                          // Übersicht.pdf
      {"Release notes \xE2\x80\x93 final.txt", nullptr},  // an en dash
      {"setup.exe", nullptr},
      {".autorun", nullptr},
      {a103, nullptr},
      {u103, nullptr},
      {a103 + "b", "the name is 104 characters long, and Joliet holds 103"},
      {u103 + ".pdf", "the name is 107 characters long"},
      {"a:b.txt", "it holds \xE2\x80\x9C:\xE2\x80\x9D, which Joliet names cannot"},
      {"what?.txt", "it holds \xE2\x80\x9C?\xE2\x80\x9D"},
      {"a*b", "it holds \xE2\x80\x9C*\xE2\x80\x9D"},
      {"a;1", "it holds \xE2\x80\x9C;\xE2\x80\x9D"},
      {"back\\slash", "it holds \xE2\x80\x9C\\\xE2\x80\x9D"},
      {"tab\there", "it holds the control character U+0009"},
      {"csi\xC2\x9B", "it holds the control character U+009B"},
      {"smile\xF0\x9F\x98\x80.txt", "it holds U+1F600, a character beyond the UCS-2"},
      {"caf\xE9.txt", "the name is not UTF-8 text (caf\\xE9.txt)"},
      {"x:" + a103,
       "it holds \xE2\x80\x9C:\xE2\x80\x9D, which Joliet names cannot; the name is "
       "105 characters long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string why = JolietNameProblem(c.name);
    if (c.why == nullptr) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

// The device rows show that the part before the dot decides, with letter case and trailing blanks
// ignored: "nul .txt" is refused as NUL. The whole part has to match, so CONSOLE.txt passes, and
// so do COM0 and COM10 beside the refused COM1.
TEST(WindowsName, OpensOrSaysWhy) {
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"Readme.txt", nullptr},
      {"a|b.txt", "holds \xE2\x80\x9C|\xE2\x80\x9D, which Windows forbids in names"},
      {"say \"hi\".txt", "holds \xE2\x80\x9C\"\xE2\x80\x9D"},
      {"<draft>.doc", "holds \xE2\x80\x9C<\xE2\x80\x9D"},
      {"notes.", "ends in a dot"},
      {"notes ", "ends in a blank"},
      {"CON",
       "\xE2\x80\x9C"
       "CON\xE2\x80\x9D is the name of a device on Windows"},
      {"con.txt",
       "\xE2\x80\x9C"
       "CON\xE2\x80\x9D is the name of a device"},
      {"Aux.c",
       "\xE2\x80\x9C"
       "AUX\xE2\x80\x9D is the name of a device"},
      {"nul .txt", "\xE2\x80\x9CNUL\xE2\x80\x9D is the name of a device"},
      {"COM1.log",
       "\xE2\x80\x9C"
       "COM1\xE2\x80\x9D is the name of a device"},
      {"lpt9", "\xE2\x80\x9CLPT9\xE2\x80\x9D is the name of a device"},
      {"COM0", nullptr},
      {"COM10", nullptr},
      {"CONSOLE.txt", nullptr},
      {"icon.ico", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string why = WindowsNameProblem(c.name);
    if (c.why == nullptr) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      // Each refusal must also state the consequence, whichever rule the name broke.
      EXPECT_NE(why.find("people on Windows cannot open it"), std::string::npos) << why;
    }
  }
}

// Folded names are only compared with each other, so the test doesn't fix whether folding goes to
// upper or lower case.
TEST(WindowsName, LetterCaseIgnoredAsWindowsDoes) {
  EXPECT_EQ(WindowsFold("Readme.txt"), WindowsFold("README.TXT"));
  // Ü and ü differ in their second UTF-8 byte, so folding only A to Z would fail here.
  EXPECT_EQ(WindowsFold("\xC3\x9C"
                        "bersicht.pdf"),
            WindowsFold("\xC3\xBC"
                        "BERSICHT.PDF"));
  // Folding must not trim: a trailing blank still makes a different name.
  EXPECT_NE(WindowsFold("Readme.txt"), WindowsFold("Readme.txt "));
  EXPECT_NE(WindowsFold("a.txt"), WindowsFold("b.txt"));
}

TEST(Utf16, CountsCodeUnits) {
  EXPECT_EQ(Utf16Length(""), 0u);
  EXPECT_EQ(Utf16Length("abc"), 3u);
  // Five bytes but four units, as Ü takes two bytes in UTF-8 and one unit in UTF-16.
  EXPECT_EQ(Utf16Length("\xC3\x9C"
                        "ber"),
            4u);
  EXPECT_EQ(Utf16Length("\xE2\x80\x93"), 1u);
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u);  // a surrogate pair
}

// The Joliet label is the passed one cut to 16 characters: "Brenvale Demonst" is 8 + 1 + 7. The
// ISO id is made from the whole passed label, not from the cut one: upper case, with _ for blanks
// and for Ü, and at most 32 characters long.
TEST(VolumeLabel, EachTreeHoldsWhatItCan) {
  const struct {
    const char* label;
    // The label after characters such as : and / have each become _; an emoji of four bytes
    // becomes a single _ too.
    const char* passed;
    const char* joliet;
    const char* iso;
    // Empty when all three labels equal the input. Otherwise the note on the ISO id comes last,
    // after any on replaced characters or the Joliet cut.
    std::vector<const char*> changes;  // a part of each change said, in order
  } cases[] = {
      {"BRENVALE_2024", "BRENVALE_2024", "BRENVALE_2024", "BRENVALE_2024", {}},
      {"Brenvale",
       "Brenvale",
       "Brenvale",
       "BRENVALE",
       {"the ISO 9660 volume id, for systems that read no Joliet, is \xE2\x80\x9C"
        "BRENVALE\xE2\x80\x9D"}},
      {"Brenvale Demonstration Medium 2024 Edition",
       "Brenvale Demonstration Medium 2024 Edition",
       "Brenvale Demonst",
       "BRENVALE_DEMONSTRATION_MEDIUM_20",
       {"Windows shows \xE2\x80\x9C"
        "Brenvale Demonst\xE2\x80\x9D: a Joliet label holds 16",
        "\xE2\x80\x9C"
        "BRENVALE_DEMONSTRATION_MEDIUM_20\xE2\x80\x9D"}},
      // A cut that ends in a blank: the field's padding is blanks, so readers drop it.
      {"Brenvale medium  Edition",
       "Brenvale medium  Edition",
       "Brenvale medium",
       "BRENVALE_MEDIUM__EDITION",
       {"Windows shows \xE2\x80\x9C"
        "Brenvale medium\xE2\x80\x9D",
        "BRENVALE_MEDIUM__EDITION"}},
      {"Setup: Teil 1/2",
       "Setup_ Teil 1_2",
       "Setup_ Teil 1_2",
       "SETUP__TEIL_1_2",
       {"become _: \xE2\x80\x9CSetup_ Teil 1_2\xE2\x80\x9D", "SETUP__TEIL_1_2"}},
      {"\xC3\x9C"
       "bersicht",
       "\xC3\x9C"
       "bersicht",
       "\xC3\x9C"
       "bersicht",
       "_BERSICHT",
       {"_BERSICHT"}},
      {"\xF0\x9F\x98\x80 Party",
       "_ Party",
       "_ Party",
       "__PARTY",
       {"characters beyond UCS-2", "__PARTY"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const VolumeLabels l = MakeVolumeLabels(c.label);
    EXPECT_EQ(l.passed, c.passed);
    EXPECT_EQ(l.joliet, c.joliet);
    EXPECT_EQ(l.iso, c.iso);
    // Fatal on purpose, as the loop below indexes l.changes by the table's count and would read
    // past the end of a shorter list.
    ASSERT_EQ(l.changes.size(), c.changes.size());
    for (std::size_t i = 0; i < c.changes.size(); ++i) {
      EXPECT_NE(l.changes[i].find(c.changes[i]), std::string::npos) << l.changes[i];
    }
  }
}

// Any one execute bit is enough for a file to become 0555, be it the owner's (0100) or the others'
// (0001); without one it becomes 0444. Folders get 0555 even from 0000, since a folder without
// execute bits can't be entered. Write, setuid and sticky bits are dropped.
TEST(DiscModes, ReadableByAllExecutableWhereTheFolderSaysSo) {
  const struct {
    unsigned mode;
    bool folder;
    unsigned disc;
  } cases[] = {
      {0755, false, 0555}, {0644, false, 0444}, {0600, false, 0444},  {0700, false, 0555},
      {0100, false, 0555}, {0001, false, 0555}, {04755, false, 0555}, {0444, false, 0444},
      {0755, true, 0555},  {0700, true, 0555},  {0000, true, 0555},   {01777, true, 0555},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DiscMode(c.mode, c.folder), c.disc) << std::oct << c.mode << " folder " << c.folder;
  }
}

// The files that start the menu are executable on the disc whatever the
// folder says: osslsigncode writes the signed exe 0644, a FAT copy has no bits.
TEST(DiscModes, TheLaunchersAtTheTopAreAlwaysExecutable) {
  for (const char* rel : {"brenvale", "brenvale-arm64", "brenvale.exe", "autorun.sh"}) {
    EXPECT_TRUE(IsMediumLauncher(rel)) << rel;
    // The third argument overrides the missing execute bits: 0644 alone would give 0444.
    EXPECT_EQ(DiscMode(0644, false, IsMediumLauncher(rel)), 0555u) << rel;
    EXPECT_EQ(DiscMode(0000, false, IsMediumLauncher(rel)), 0555u) << rel;
  }
  // Only at the top, and only those names: a document keeps its mode.
  for (const char* rel : {"docs/brenvale", "tools/brenvale.exe", "Brenvale", "brenvale.ex",
                          "setup.ini", "autorun.inf", "brenvale-arm64.txt"}) {
    // Near misses: a folder in front, another letter case, a shortened name and an added
    // extension. The match is on the whole relative path, case included.
    EXPECT_FALSE(IsMediumLauncher(rel)) << rel;
    EXPECT_EQ(DiscMode(0644, false, IsMediumLauncher(rel)), 0444u) << rel;
  }
}

}  // namespace
}  // namespace brenvale

#include <gtest/gtest.h>

#include <random>

#include "menu/IniFile.h"

namespace brenvale {
namespace {

// `text` as Notepad saves "Unicode": a byte-order mark, then UTF-16 units.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : text) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

struct LookupCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;
  friend std::ostream& operator<<(std::ostream& os, const LookupCase& c) { return os << c.name; }
};

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, ReadsValueAsLauncherSeesIt) {
  const LookupCase& c = GetParam();
  const IniFile ini = IniFile::Parse(c.file);
  EXPECT_EQ(ini.ReadString(c.section, c.key), c.expected);
  EXPECT_EQ(ValueOf(ini.ReadSectionValues(c.section), c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookup,
    ::testing::Values(
        LookupCase{"Plain", "[S]\nKey=value\n", "S", "Key", "value"},
        LookupCase{"BlanksAroundNameAndValue", "[S]\n \t Key \t=  some value \t\n", "S", "Key",
                   "some value"},
        LookupCase{"SectionHeaderBlanks", "  [ S ]  trailing\nKey=v\n", "S", "Key", "v"},
        LookupCase{"DoubleQuotesStripped", "[S]\nKey=\"  quoted  \"\n", "S", "Key", "  quoted  "},
        LookupCase{"SingleQuotesStripped", "[S]\nKey='x'\n", "S", "Key", "x"},
        LookupCase{"MismatchedQuotesKept", "[S]\nKey=\"x'\n", "S", "Key", "\"x'"},
        LookupCase{"LoneQuoteKept", "[S]\nKey=\"\n", "S", "Key", "\""},
        LookupCase{"EmptyQuotesAreEmpty", "[S]\nKey=\"\"\n", "S", "Key", ""},
        LookupCase{"QuotesInsideKept", "[S]\nKey=a \"b\" c\n", "S", "Key", "a \"b\" c"},
        LookupCase{"SectionCaseIgnored", "[MainMenu0]\nCaption=x\n", "MAINMENU0", "caption", "x"},
        LookupCase{"KeyCaseIgnored", "[S]\ncAPTION=x\n", "S", "Caption", "x"},
        LookupCase{"EqualsInValue", "[S]\nLink=a=b=c\n", "S", "Link", "a=b=c"},
        LookupCase{"CommentIgnored", "[S]\n;Key=hidden\n  ; Key=hidden\nKey=shown\n", "S", "Key",
                   "shown"},
        LookupCase{"SemicolonInValueKept", "[S]\nKey=a;b\n", "S", "Key", "a;b"},
        LookupCase{"LineWithoutEqualsIgnored", "[S]\nnot a key\nKey=v\n", "S", "Key", "v"},
        LookupCase{"FirstDuplicateKeyWins", "[S]\nKey=first\nKEY=second\n", "S", "Key", "first"},
        LookupCase{"FirstDuplicateSectionWins", "[S]\nA=1\n[s]\nA=2\nB=3\n", "S", "B", ""},
        LookupCase{"CrLf", "[S]\r\nKey=v\r\nOther=w\r\n", "S", "Other", "w"},
        LookupCase{"CrOnly", "[S]\rKey=v\rOther=w", "S", "Other", "w"},
        LookupCase{"NoFinalLineEnd", "[S]\nKey=v", "S", "Key", "v"},
        LookupCase{"ByteOrderMark", "\xEF\xBB\xBF[S]\nKey=v\n", "S", "Key", "v"},
        LookupCase{"BytesKept",
                   "[S]\nKey=Fran\xE7"
                   "ais \xC3\xA9\n",
                   "S", "Key",
                   "Fran\xE7"
                   "ais \xC3\xA9"},
        LookupCase{"MissingSection", "[S]\nKey=v\n", "T", "Key", ""},
        LookupCase{"MissingKey", "[S]\nKey=v\n", "S", "Other", ""},
        LookupCase{"KeysBeforeAnySection", "Key=v\n[S]\n", "S", "Key", ""},
        // A '[' line without ']' is an ordinary line: the section above goes on.
        LookupCase{"BrokenHeaderKeepsSectionAbove", "[S]\nA=1\n[T\nB=2\n", "S", "B", "2"},
        LookupCase{"BracketLineWithEqualsIsKey", "[S]\n[T=1\n", "S", "[T", "1"},
        // A header's name runs to its last ']'.
        LookupCase{"SectionNameToLastBracket", "[Sec]]\nK=v\n", "Sec]", "K", "v"},
        LookupCase{"BracketInsideSectionName", "[A]B]\nK=v\n", "A]B", "K", "v"},
        LookupCase{"TextAfterLastBracketIgnored", "[A] x ] junk\nK=v\n", "A] x", "K", "v"},
        LookupCase{"NotTheFirstBracket", "[A]B]\nK=v\n", "A", "K", ""},
        // Ctrl-Z, the DOS end-of-file byte, is a blank.
        LookupCase{"CtrlZIsBlank",
                   "[S]\nZ=\x1a"
                   "eof\x1a\n",
                   "S", "Z", "eof"},
        LookupCase{"CtrlZAtEndOfFile", "[S]\nK=v\r\n\x1a", "S", "K", "v"},
        LookupCase{"CtrlZAroundName", "[S]\n\x1aK\x1a=v\n", "S", "K", "v"},
        // UTF-16 with a byte-order mark reads as its UTF-8.
        LookupCase{"Utf16LittleEndian", Utf16(u"[S]\r\nK=Fran\u00e7ais \u20ac\r\n", false), "S",
                   "K",
                   "Fran\xC3\xA7"
                   "ais \xE2\x82\xAC"},
        LookupCase{"Utf16BigEndian", Utf16(u"[S]\nK=\U0001F600\n", true), "S", "K",
                   "\xF0\x9F\x98\x80"},
        LookupCase{
            "Utf16UnpairedSurrogates",
            Utf16(std::u16string(u"[S]\nK=a") + char16_t(0xDC00) + u"b" + char16_t(0xD800), false),
            "S", "K",
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD"},
        LookupCase{"Utf16OddLastByte", Utf16(u"[S]\nK=ab", false) + "x", "S", "K",
                   "ab\xEF\xBF\xBD"},
        LookupCase{"Utf16SectionCaseIgnored", Utf16(u"[Main]\nCaption=x\n", true), "MAIN",
                   "caption", "x"},
        LookupCase{"EmptyKeyNameIgnored", "[S]\n=v\n", "S", "", ""},
        LookupCase{"ValueCutAt2047", "[S]\nKey=" + std::string(3000, 'x') + "\n", "S", "Key",
                   std::string(2047, 'x')},
        LookupCase{"QuotedValueCutAfterUnquoting", "[S]\nKey=\"" + std::string(2047, 'y') + "z\"\n",
                   "S", "Key", std::string(2047, 'y')}),
    [](const auto& info) { return info.param.name; });

TEST(IniFile, TellsHowItsTextWasStoredAndWhichValuesWereCut) {
  using E = IniFile::Encoding;
  EXPECT_EQ(IniFile::Parse("[S]\n").encoding(), E::Bytes);
  EXPECT_EQ(IniFile::Parse("\xEF\xBB\xBF[S]\n").encoding(), E::Utf8Bom);
  EXPECT_EQ(IniFile::Parse(Utf16(u"[S]\n", false)).encoding(), E::Utf16LE);
  EXPECT_EQ(IniFile::Parse(Utf16(u"[S]\n", true)).encoding(), E::Utf16BE);
  // A lone FF or FE is no byte-order mark.
  EXPECT_EQ(IniFile::Parse("\xFF[S]\n").encoding(), E::Bytes);

  const IniFile ini =
      IniFile::Parse("[S]\nA=" + std::string(2048, 'x') + "\nB=" + std::string(2047, 'y') + "\n");
  ASSERT_EQ(ini.sections()[0].keys.size(), 2u);
  EXPECT_TRUE(ini.sections()[0].keys[0].cut);
  EXPECT_FALSE(ini.sections()[0].keys[1].cut);
}

TEST(IniFile, SectionsAndKeysKeepFileOrder) {
  const IniFile ini = IniFile::Parse("[B]\nz=1\na=2\nZ=3\n[A]\n[C]\n");
  ASSERT_EQ(ini.sections().size(), 3u);
  EXPECT_EQ(ini.sections()[0].name, "B");
  EXPECT_EQ(ini.sections()[2].name, "C");
  const SectionValues values = ini.ReadSectionValues("b");
  // Every duplicate is listed, and each carries the first one's value.
  const SectionValues expected = {{"z", "1"}, {"a", "2"}, {"Z", "1"}};
  EXPECT_EQ(values, expected);
}

TEST(IniFile, IgnoredLinesAreRecordedWithTheirLineNumbers) {
  const IniFile ini = IniFile::Parse("orphan=1\r\n[S]\r\n\r\nno equals\r[T\n[s]\n=x\n");
  ASSERT_EQ(ini.ignored().size(), 5u);
  using Why = IniIgnoredLine::Why;
  const std::vector<std::pair<int, Why>> expected = {{1, Why::OutsideSection},
                                                     {4, Why::NoEquals},
                                                     {5, Why::BrokenHeader},
                                                     {6, Why::DuplicateSection},
                                                     {7, Why::EmptyKeyName}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ini.ignored()[i].line, expected[i].first) << i;
    EXPECT_EQ(ini.ignored()[i].why, expected[i].second) << i;
  }
}

// The key names of a section fit a 16,384-byte list: each name takes its
// length plus one, the list one more; the first name that does not fit
// arrives cut short and is the last.
TEST(IniFile, KeyListIsCutAt16KiB) {
  std::string file = "[S]\n";
  // 1,638 names of 9 bytes ("k0000000" + NUL = 9 + 1 = 10) fill 16,380 bytes.
  for (int i = 0; i < 1640; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "k%08d", i);
    file += std::string(name) + "=v" + std::to_string(i) + "\n";
  }
  const IniFile ini = IniFile::Parse(file);
  const SectionValues values = ini.ReadSectionValues("S");
  ASSERT_EQ(values.size(), 1639u);
  EXPECT_EQ(values[1637].first, "k00001637");
  EXPECT_EQ(values[1637].second, "v1637");
  // 16,380 used: room for 2 characters, a NUL and the list's NUL.
  EXPECT_EQ(values[1638].first, "k0");
  EXPECT_EQ(values[1638].second, "");  // no key is named "k0"
  // Single lookups are not limited by the list.
  EXPECT_EQ(ini.ReadString("S", "k00001639"), "v1639");
}

// At the list's last bytes: 1,638 names of 10 bytes fill 16,380, then one
// more name X, then "next". A name fits whole while it and the list's NUL fit.
TEST(IniFile, KeyListAtItsLastBytes) {
  struct Case {
    const char* x;          // the name after the filler
    const char* x_arrives;  // as it arrives
    std::size_t count;      // names in the list
  };
  const Case cases[] = {
      {"zz", "zz", 1639},   // 16,383 used, the list full: "next" not at all
      {"z", "z", 1639},     // 16,382 used: no room left for one character
      {"zzz", "zz", 1639},  // one byte past: cut to the two that fit, and the last
  };
  auto fill = [](int names) {
    std::string file = "[S]\n";
    for (int i = 0; i < names; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "k%08d", i);
      file += std::string(name) + "=v\n";
    }
    return file;
  };
  const std::string filler = fill(1638);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const IniFile ini = IniFile::Parse(filler + c.x + "=x\nnext=n\n");
    const SectionValues values = ini.ReadSectionValues("S");
    ASSERT_EQ(values.size(), c.count);
    EXPECT_EQ(values.back().first, c.x_arrives);
  }
  // 16,381 used (1,637 names and one of 11 bytes): one character of "next" fits.
  const SectionValues one =
      IniFile::Parse(fill(1637) + "yyyyyyyyyy=x\nnext=n\nn=found\n").ReadSectionValues("S");
  ASSERT_EQ(one.size(), 1639u);
  EXPECT_EQ(one.back().first, "n");
  EXPECT_EQ(one.back().second, "found");
}

TEST(IniFile, CutNameStillFindsAKeyOfThatName) {
  // "ab" takes 3 bytes; the long name is cut to the 16,379 bytes left.
  const std::string cut(16379, 'a');
  const std::string file =
      "[S]\nab=short\n" + std::string(16381, 'a') + "b=long\n" + cut + "=found\n";
  const SectionValues values = IniFile::Parse(file).ReadSectionValues("S");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1].first, cut);
  EXPECT_EQ(values[1].second, "found");
}

TEST(IniFile, HostileBytesGiveADefinedResult) {
  std::mt19937 rng(1234);
  std::string random(1 << 20, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  const IniFile a = IniFile::Parse(random);
  for (const IniSection& s : a.sections()) a.ReadSectionValues(s.name);

  // NUL bytes are ordinary bytes: they neither end a line nor the file.
  const IniFile b = IniFile::Parse(std::string("[S]\nKe\0y=v\0w\nK=x\n", 18));
  EXPECT_EQ(b.ReadString("S", std::string("Ke\0y", 4)), std::string("v\0w", 3));
  EXPECT_EQ(b.ReadString("S", "K"), "x");

  // One 10 MB line with no line end.
  const IniFile c = IniFile::Parse("[S]\nKey=" + std::string(10 << 20, 'q'));
  EXPECT_EQ(c.ReadString("S", "Key").size(), kMaxValueBytes);
  const IniFile d = IniFile::Parse(std::string(10 << 20, '['));
  EXPECT_TRUE(d.sections().empty());
}

}  // namespace
}  // namespace brenvale

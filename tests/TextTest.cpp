#include <gtest/gtest.h>

#include "menu/Text.h"

namespace brenvale {
namespace {

TEST(Text, Utf8StaysAndOtherBytesAreWindows1252) {
  EXPECT_EQ(ToDisplayUtf8("plain"), "plain");
  EXPECT_EQ(ToDisplayUtf8("Fran\xC3\xA7"
                          "ais"),
            "Fran\xC3\xA7"
            "ais");
  EXPECT_EQ(ToDisplayUtf8("Fran\xE7"
                          "ais"),
            "Fran\xC3\xA7"
            "ais");
  EXPECT_EQ(ToDisplayUtf8("\x80 \x93q\x94"), "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D");
  // Overlong forms and surrogates are not UTF-8.
  EXPECT_EQ(ToDisplayUtf8("\xC0\xAF"), "\xC3\x80\xC2\xAF");
  EXPECT_EQ(ToDisplayUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC");
}

TEST(Text, MixedPiecesEachKeepTheirText) {
  // Report text in UTF-8 quoting a Windows-1252 value.
  EXPECT_EQ(MixedToUtf8("\xE2\x80\x9C"
                        "Fran\xE7"
                        "ais\xE2\x80\x9D 5 \x80"),
            "\xE2\x80\x9C"
            "Fran\xC3\xA7"
            "ais\xE2\x80\x9D 5 \xE2\x82\xAC");
  EXPECT_EQ(MixedToUtf8("plain"), "plain");
}

TEST(Text, CodePointsOfEveryLength) {
  EXPECT_EQ(CodePoints("a\xC3\xA7\xE2\x80\xA6\xF0\x9F\x99\x82"), U"a\u00E7\u2026\U0001F642");
  EXPECT_EQ(CodePoints(""), U"");
  // A byte that begins no valid sequence is one U+FFFD; the next one starts afresh.
  EXPECT_EQ(CodePoints("\xE2\x80x\xFF\xED\xA0\x80"), U"\uFFFD\uFFFDx\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(Text, ControlsReachNoTerminal) {
  struct Case {
    std::string bytes, shown;
  } cases[] = {
      {"plain \xC3\xA9 \xE2\x82\xAC", "plain \xC3\xA9 \xE2\x82\xAC"},
      {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},  // retitles a terminal
      {"a\x1B[2Jb", "a\\x1B[2Jb"},                 // clears it
      {"tab\there\r\n\x7F", "tab\\x09here\\x0D\\x0A\\x7F"},
      {"\xC2\x9B"
       "2J \xC2\x85 \xC2\xA0",
       "\\u009B2J \\u0085 \xC2\xA0"},  // C1; NBSP stays
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.bytes), c.shown) << c.bytes;
  // Windows-1252 bytes that have no character come out as C1 controls: escaped too.
  EXPECT_EQ(EscapeControls(ToDisplayUtf8("x\x81\x9D")), "x\\u0081\\u009D");
}

TEST(Text, PrefixMarkers) {
  struct Case {
    const char* in;
    const char* shown;
    std::size_t at;
  } cases[] = {
      {"&File", "File", 0},
      {"Save &as", "Save as", 5},
      {"A&&B", "A&B", std::string::npos},
      {"end&", "end", std::string::npos},
      {"&&&x", "&x", 1},
      {"@home", "@home", std::string::npos},
      {"&a&b", "ab", 0},
  };
  for (const Case& c : cases) {
    const PrefixedText t = ApplyPrefix(c.in);
    EXPECT_EQ(t.shown, c.shown) << c.in;
    EXPECT_EQ(t.mnemonicAt, c.at) << c.in;
  }
  const PrefixedText multi = ApplyPrefix("&\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(multi.mnemonicAt, 0u);
  EXPECT_EQ(multi.mnemonicLen, 2u);
}

TEST(Text, FoldsAsciiLetterCaseOnly) {
  EXPECT_EQ(FoldCase("MainMenu1 [AZ@[`az{]"), "mainmenu1 [az@[`az{]");
  // Bytes of other characters stay: "\xC3\x89" is not "\xC3\xA9", and 0xC1 is not 0xE1.
  EXPECT_EQ(FoldCase("\xC3\x89\xC1"), "\xC3\x89\xC1");
  EXPECT_TRUE(EqualsIgnoreCase("Caption", "cAPTION"));
  EXPECT_FALSE(EqualsIgnoreCase("\xC3\x89", "\xC3\xA9"));
  EXPECT_FALSE(EqualsIgnoreCase("Caption", "Captions"));
  EXPECT_FALSE(EqualsIgnoreCase("[", "{"));  // 0x5B and 0x7B differ by the case bit alone
  EXPECT_TRUE(StartsWithIgnoreCase("HTTPS://example.org/", "https://"));
  EXPECT_TRUE(StartsWithIgnoreCase("http", "http"));
  EXPECT_FALSE(StartsWithIgnoreCase("htt", "http"));
  EXPECT_FALSE(StartsWithIgnoreCase("ftp://x", "http"));
  for (char c : std::string("AZaz")) EXPECT_TRUE(IsAsciiLetter(c)) << c;
  for (char c : std::string("@[`{09_\xC1\xE1")) EXPECT_FALSE(IsAsciiLetter(c)) << c;
}

std::vector<std::string> Wrap(const std::string& text, int width,
                              LongWords longWords = LongWords::kKeepWhole) {
  const std::string expanded = ExpandTabs(text);
  std::vector<std::string> out;
  // 1 px a byte keeps the arithmetic visible.
  for (const TextLine& l : WrapText(
           expanded, width, [](std::string_view s) { return static_cast<int>(s.size()); },
           longWords)) {
    out.push_back(expanded.substr(l.begin, l.length));
  }
  return out;
}

TEST(Text, WrapsAtBlanksAndKeepsLineBreaks) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Wrap("aaa bbb ccc", 7), (V{"aaa bbb", "ccc"}));
  EXPECT_EQ(Wrap("aaa bbb ccc", 20), (V{"aaa bbb ccc"}));
  EXPECT_EQ(Wrap("toolongword x", 4), (V{"toolongword", "x"}));
  EXPECT_EQ(Wrap("one\r\ntwo\nthree\rfour", 20), (V{"one", "two", "three", "four"}));
  EXPECT_EQ(Wrap("a\n\nb", 20), (V{"a", "", "b"}));
  EXPECT_EQ(Wrap("", 20), (V{""}));
  EXPECT_EQ(Wrap("a\tb", 20), (V{"a       b"}));
}

TEST(Text, BreaksWordsWiderThanTheBoxWhenAsked) {
  using V = std::vector<std::string>;
  const struct {
    const char* text;
    int width;
    V lines;
  } cases[] = {
      {"toolongword x", 4, {"tool", "ongw", "ord", "x"}},
      {"ab cdefgh ij", 4, {"ab", "cdef", "gh", "ij"}},
      // Blanks before a word that is broken go; blanks that fit stay.
      {"   abcdef", 4, {"abcd", "ef"}},
      {"   abc", 4, {"abc"}},
      {"  ab", 4, {"  ab"}},
      // Never inside a character; one character a line at the least.
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 4, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
      {"abc", 0, {"a", "b", "c"}},
      // Words that fit wrap as without the option.
      {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      {"abcdefg\nxy", 4, {"abcd", "efg", "xy"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wrap(c.text, c.width, LongWords::kBreak), c.lines) << c.text << " in " << c.width;
  }
}

TEST(Text, DescriptionsWrapWhatTheyShow) {
  using V = std::vector<std::string>;
  // 1 px a byte: what is measured is the text shown, markers applied.
  const auto bytes = [](std::string_view s) { return static_cast<int>(s.size()); };
  const struct {
    const char* text;
    int width;
    V lines;
    std::string mnemonic;  // the underlined character, "" for none
  } cases[] = {
      // "&&" shows one '&' and is measured as one.
      {"Tom && Jerry", 11, {"Tom & Jerry"}, ""},
      {"&Print it now", 8, {"Print it", "now"}, "P"},
      // Tabs are expanded first, so a marker before a tab counts a column.
      {"&a	b", 20, {"a      b"}, "a"},
      // Runs of blanks stay inside a line and vanish at a break.
      {"two  blanks   here", 11, {"two  blanks", "here"}, ""},
      // A word wider than the box stays whole on a line of its own.
      {"Donaudampfschiff fahrt", 8, {"Donaudampfschiff", "fahrt"}, ""},
  };
  for (const auto& c : cases) {
    const WrappedText w = WrapDescription(c.text, c.width, bytes);
    V lines;
    for (const TextLine& l : w.lines) lines.push_back(w.text.shown.substr(l.begin, l.length));
    EXPECT_EQ(lines, c.lines) << c.text;
    const std::string mnemonic = w.text.mnemonicAt == std::string::npos
                                     ? ""
                                     : w.text.shown.substr(w.text.mnemonicAt, w.text.mnemonicLen);
    EXPECT_EQ(mnemonic, c.mnemonic) << c.text;
  }
}

}  // namespace
}  // namespace brenvale

// The text library on its own: linked with nothing but itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/Bytes.h"
#include "text/Case.h"
#include "text/Escape.h"
#include "text/Utf8.h"

namespace brenvale {
namespace {

// Every way a byte string can fail to be UTF-8, beside the forms just inside
// the limits: what the decoder reads, and whether the whole is valid.
TEST(Utf8, DecodesTheShortestFormsAndRefusesEveryOther) {
  const struct {
    const char* name;
    std::string bytes;
    std::u32string read;  // U+FFFD for each byte that starts no sequence
  } cases[] = {
      {"ASCII and NUL", std::string("a\0z", 3), std::u32string(U"a\0z", 3)},
      {"two bytes, lowest", "\xC2\x80", U"\u0080"},
      {"two bytes, highest", "\xDF\xBF", U"\u07FF"},
      {"three bytes, lowest", "\xE0\xA0\x80", U"\u0800"},
      {"below the surrogates", "\xED\x9F\xBF", U"\uD7FF"},
      {"above the surrogates", "\xEE\x80\x80", U"\uE000"},
      {"U+FFFD itself", "\xEF\xBF\xBD", U"\uFFFD"},
      {"four bytes, lowest", "\xF0\x90\x80\x80", U"\U00010000"},
      {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      // Overlong: a shorter form exists.
      {"overlong slash in two", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"overlong NUL in two", "\xC1\x80", U"\uFFFD\uFFFD"},
      {"overlong in three", "\xE0\x9F\xBF", U"\uFFFD\uFFFD\uFFFD"},
      {"overlong in four", "\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // UTF-16 surrogates written as UTF-8 (CESU-8 and its kin).
      {"high surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"low surrogate", "\xED\xBF\xBF", U"\uFFFD\uFFFD\uFFFD"},
      {"surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", std::u32string(6, U'\uFFFD')},
      // Beyond U+10FFFF, and lead bytes that never start anything.
      {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lead F5", "\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"byte FF", "\xFF", U"\uFFFD"},
      // Cut short, at the end and before another character.
      {"two cut at the end", "a\xC3", U"a\uFFFD"},
      {"three cut at the end", "\xE2\x82", U"\uFFFD\uFFFD"},
      {"four cut at the end", "\xF0\x9F\x99", U"\uFFFD\uFFFD\uFFFD"},
      {"cut before ASCII", "\xE2\x82x", U"\uFFFD\uFFFDx"},
      {"stray continuation", "\x80z", U"\uFFFDz"},
  };
  for (const auto& c : cases) {
    const bool valid = c.read.find(U'\uFFFD') == std::u32string::npos || c.bytes == "\xEF\xBF\xBD";
    EXPECT_EQ(CodePoints(c.bytes), c.read) << c.name;
    EXPECT_EQ(IsValidUtf8(c.bytes), valid) << c.name;
    // What is valid comes back byte for byte from its code points.
    if (valid) {
      EXPECT_EQ(ToUtf8(c.read), c.bytes) << c.name;
    }
    // The one decoder, read a character at a time, agrees with the whole.
    std::u32string oneByOne;
    for (std::size_t i = 0; i < c.bytes.size();) {
      const Utf8Char ch = DecodeUtf8(c.bytes, i);
      ASSERT_GT(ch.length, 0u) << c.name;
      EXPECT_EQ(Utf8Length(c.bytes, i), ch.cp == U'\uFFFD' && ch.length == 1 ? 0 : ch.length)
          << c.name;
      oneByOne += ch.cp;
      i += ch.length;
    }
    EXPECT_EQ(oneByOne, c.read) << c.name;
  }
}

TEST(Utf8, EncoderWritesNothingItsDecoderRefuses) {
  const struct {
    char32_t cp;
    const char* bytes;
  } cases[] = {
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      // Not characters UTF-8 can hold: the replacement character instead.
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, c.bytes) << std::hex << static_cast<unsigned long>(c.cp);
    EXPECT_TRUE(IsValidUtf8(out));
  }
}

TEST(Utf8, ToUtf16PairsAboveTheBasicPlaneAndReplacesWhatIsNotUtf8) {
  EXPECT_EQ(ToUtf16("a\xC3\x9C\xE2\x80\x93"), u"a\u00DC\u2013");
  EXPECT_EQ(ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(ToUtf16("\xF0\x9F\x98\x80").size(), 2u);
  // A surrogate written in UTF-8 never becomes half a pair.
  EXPECT_EQ(ToUtf16("\xED\xA0\xBDx"), u"\uFFFD\uFFFD\uFFFDx");
  EXPECT_EQ(ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
  for (const char* s : {"", "abc", "\xC3\x9C", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xED\xA0\x80"}) {
    EXPECT_EQ(Utf16Length(s), ToUtf16(s).size()) << s;
  }
}

TEST(Utf8, Utf16BytesInBothOrders) {
  const std::string le("A\0\xDC\0=\xD8\0\xDE", 8);  // A, Ü, U+1F600
  const std::string be("\0A\0\xDC\xD8=\xDE\0", 8);
  EXPECT_EQ(Utf16BytesToUtf8(le, false), "A\xC3\x9C\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16BytesToUtf8(be, true), "A\xC3\x9C\xF0\x9F\x98\x80");
  // An unpaired surrogate, a low one first, and an odd last byte.
  EXPECT_EQ(Utf16BytesToUtf8(std::string("\x00\xD8" "A\0", 4), false), "\xEF\xBF\xBD" "A");
  EXPECT_EQ(Utf16BytesToUtf8(std::string("\x00\xDC\x00\xD8", 4), false),
            "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(Utf16BytesToUtf8(std::string("A\0B", 3), false), "A\xEF\xBF\xBD");
}

TEST(Utf8, PreviousCharacterNeverSplitsOne) {
  const std::string s = "a\xC3\x9C\xE2\x80\x93\xF0\x9F\x98\x80";
  EXPECT_EQ(PreviousCharacter(s, s.size()), 6u);
  EXPECT_EQ(PreviousCharacter(s, 6), 3u);
  EXPECT_EQ(PreviousCharacter(s, 3), 1u);
  EXPECT_EQ(PreviousCharacter(s, 1), 0u);
  // Bytes that form no character go one at a time.
  EXPECT_EQ(PreviousCharacter("a\x80\x80", 3), 2u);
  EXPECT_EQ(PreviousCharacter("\xE2\x80", 2), 1u);
}

TEST(Utf8, OtherBytesAreWindows1252) {
  EXPECT_EQ(ToDisplayUtf8("Fran\xE7" "ais \x80"), "Fran\xC3\xA7" "ais \xE2\x82\xAC");
  EXPECT_EQ(ToDisplayUtf8("\xC3\xA7"), "\xC3\xA7");
  // One invalid byte makes the whole text Windows-1252, where pieces keep their own.
  EXPECT_EQ(ToDisplayUtf8("\xC3\xA7\xE7"), "\xC3\x83\xC2\xA7\xC3\xA7");
  EXPECT_EQ(MixedToUtf8("\xC3\xA7\xE7"), "\xC3\xA7\xC3\xA7");
  // The five bytes Windows-1252 leaves undefined stand for themselves.
  EXPECT_EQ(ToDisplayUtf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
}

TEST(Case, AsciiLettersFoldAndNothingElse) {
  EXPECT_EQ(FoldCase("AutoRun.INF \xC3\x9C@[`{"), "autorun.inf \xC3\x9C@[`{");
  EXPECT_TRUE(EqualsIgnoreCase("MainMenu", "mAINmENU"));
  EXPECT_FALSE(EqualsIgnoreCase("\xC3\x9C", "\xC3\xBC"));  // Ü and ü are not ASCII
  EXPECT_FALSE(EqualsIgnoreCase("a", "ab"));
  EXPECT_TRUE(StartsWithIgnoreCase("HTTPS://x", "https:"));
  EXPECT_FALSE(StartsWithIgnoreCase("htt", "http"));
  EXPECT_TRUE(IsAsciiLetter('z'));
  EXPECT_FALSE(IsAsciiLetter('@'));
  EXPECT_FALSE(IsAsciiLetter('['));
}

TEST(Escape, ControlsOfBothSetsAreWrittenOut) {
  EXPECT_EQ(EscapeControls("a\x1B]0;x\x07" "b\x7F"), "a\\x1B]0;x\\x07b\\x7F");
  EXPECT_EQ(EscapeControls("\xC2\x9B" "2J \xC2\xA0\xC3\xA9"), "\\u009B2J \xC2\xA0\xC3\xA9");
  EXPECT_EQ(EscapeControls("\xC2\x85"), "\\u0085");
}

TEST(Bytes, LittleEndianWhateverTheMachine) {
  std::vector<unsigned char> b(6, 0);
  Put16(b, 0, 0xBEEF);
  Put32(b, 2, 0x12345678);
  EXPECT_EQ(b, (std::vector<unsigned char>{0xEF, 0xBE, 0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(U16(b, 0), 0xBEEF);
  EXPECT_EQ(U32(b, 2), 0x12345678u);
  Append16(b, 0x0102);
  Append32(b, 0xA0B0C0D0);
  EXPECT_EQ(U16(b, 6), 0x0102);
  EXPECT_EQ(U32(b.data() + 8), 0xA0B0C0D0u);
}

}  // namespace
}  // namespace brenvale

// The section index against names chosen to collide, and the value cut at
// the edge of a UTF-8 character.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "menu/IniFile.h"
#include "text/Utf8.h"

namespace brenvale {
namespace {

constexpr std::uint64_t kFnvBasis = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The unkeyed hash the index once used: FNV-1a over the folded name.
std::uint64_t OldHash(std::string_view s) {
  std::uint64_t h = kFnvBasis;
  for (char c : s) h = (h ^ static_cast<unsigned char>(FoldAscii(c))) * kFnvPrime;
  return h;
}

// `count` different names of eight lower-case letters and digits whose old
// hashes agree in their low `bits` bits: all in one slot of an index of
// 2^bits slots. Met in the middle: FNV-1a's low bits depend on nothing above
// them, and each step can be undone, so four-character prefixes run forward
// from the basis meet three-character suffixes run back from the target.
std::vector<std::string> CollidingNames(std::size_t count, int bits) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  std::uint64_t inverse = kFnvPrime;  // of the prime, modulo 2^64 (Newton's steps)
  for (int i = 0; i < 6; ++i) inverse *= 2 - kFnvPrime * inverse;
  const std::uint64_t target = 0x2A2A2A & mask;
  const std::size_t n = alphabet.size();
  std::vector<int> first(std::size_t{1} << bits, -1);
  std::vector<int> next;
  std::vector<std::string> suffixes;
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      for (std::size_t c = 0; c < n; ++c) {
        const std::string suffix{alphabet[a], alphabet[b], alphabet[c]};
        std::uint64_t h = target;
        for (auto it = suffix.rbegin(); it != suffix.rend(); ++it) {
          h = ((h * inverse) ^ static_cast<unsigned char>(*it)) & mask;
        }
        next.push_back(first[h]);
        first[h] = static_cast<int>(suffixes.size());
        suffixes.push_back(suffix);
      }
    }
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; names.size() < count; ++i) {
    std::string prefix;
    for (std::size_t k = i, j = 0; j < 5; ++j, k /= n) prefix += alphabet[k % n];
    std::uint64_t h = kFnvBasis;
    for (char ch : prefix) h = (h ^ static_cast<unsigned char>(ch)) * kFnvPrime;
    for (int s = first[h & mask]; s >= 0 && names.size() < count; s = next[s]) {
      names.push_back(prefix + suffixes[s]);
    }
  }
  return names;
}

TEST(IniIndex, NamesThatCollideUnderTheOldHashAreEachPlacedInAFewProbes) {
  // 200,000 headers: the index has 2^19 slots, and every name's old hash
  // lands in the same one.
  constexpr std::size_t kNames = 200000;
  const std::vector<std::string> names = CollidingNames(kNames, 19);
  ASSERT_EQ(names.size(), kNames);
  for (const std::string& name : names) {
    ASSERT_EQ(OldHash(name) & 0x7FFFF, OldHash(names[0]) & 0x7FFFF) << name;
  }
  std::string file;
  for (const std::string& name : names) file += "[" + name + "]\nk=" + name + "\n";
  const IniFile ini = IniFile::Parse(file);
  ASSERT_EQ(ini.sections().size(), kNames);
  EXPECT_TRUE(ini.ignored().empty());
  // Linear probing kept under half full takes about 1.5 probes a name on
  // average (n^2 / 2 with one slot for all: 2 * 10^10).
  EXPECT_LE(ini.indexProbes(), 4 * kNames);
  // Every name is found, in any letter case, with its own keys.
  for (std::size_t i = 0; i < kNames; i += 997) {
    std::string upper = names[i];
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const IniSection* s = ini.FindSection(upper);
    ASSERT_NE(s, nullptr) << upper;
    EXPECT_EQ(s->name, names[i]);
    EXPECT_EQ(s->line, static_cast<int>(2 * i + 1));
    EXPECT_EQ(ini.ReadString(upper, "K"), names[i]);
  }
  EXPECT_EQ(ini.FindSection(names[0] + "x"), nullptr);
}

TEST(IniIndex, TheFirstSectionOfANameInTheFileWinsInAnyLetterCase) {
  std::string file;
  for (int i = 0; i < 300; ++i) file += "[s" + std::to_string(i) + "]\nk=first" + std::to_string(i) + "\n";
  for (int i = 0; i < 300; i += 7) file += "[S" + std::to_string(i) + "]\nk=second\n";
  const IniFile ini = IniFile::Parse(file);
  ASSERT_EQ(ini.sections().size(), 300u);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(ini.ReadString("S" + std::to_string(i), "k"), "first" + std::to_string(i));
  }
  std::size_t repeated = 0;
  for (const IniIgnoredLine& l : ini.ignored()) {
    repeated += l.why == IniIgnoredLine::Why::DuplicateSection;
  }
  EXPECT_EQ(repeated, 43u);  // 0, 7, ..., 294
  // Sections stay in file order.
  EXPECT_EQ(ini.sections()[0].name, "s0");
  EXPECT_EQ(ini.sections()[299].name, "s299");
}

// A value of `before` ASCII bytes, then `ch` (UTF-8, or not), then more.
struct CutCase {
  const char* name;
  std::size_t before;
  std::string ch;
  std::size_t kept;  // bytes of the value after the cut
  bool utf8;         // the cut value is UTF-8
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class IniValueCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(IniValueCut, NeverSplitsAUtf8Character) {
  const CutCase& c = GetParam();
  const std::string value = std::string(c.before, 'a') + c.ch + std::string(10, 'b');
  const IniFile ini = IniFile::Parse("[S]\nK=" + value + "\n");
  const IniKey& key = ini.sections()[0].keys[0];
  EXPECT_EQ(key.cut, value.size() > kMaxValueBytes);
  EXPECT_EQ(key.value.size(), c.kept);
  EXPECT_EQ(key.value, std::string_view(value).substr(0, c.kept));
  EXPECT_EQ(IsValidUtf8(key.value), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    AtTheEdge, IniValueCut,
    ::testing::Values(
        // The character ends exactly at the edge: kept whole.
        CutCase{"TwoBytesEndingAtTheEdge", 2045, "\xC3\xA9", 2047, true},
        // Straddling the edge by one, two or three bytes: cut at its start.
        CutCase{"TwoBytesAcross", 2046, "\xC3\xA9", 2046, true},
        CutCase{"ThreeBytesOneIn", 2046, "\xE2\x82\xAC", 2046, true},
        CutCase{"ThreeBytesTwoIn", 2045, "\xE2\x82\xAC", 2045, true},
        CutCase{"ThreeBytesEndingAtTheEdge", 2044, "\xE2\x82\xAC", 2047, true},
        CutCase{"FourBytesOneIn", 2046, "\xF0\x9F\x98\x80", 2046, true},
        CutCase{"FourBytesTwoIn", 2045, "\xF0\x9F\x98\x80", 2045, true},
        CutCase{"FourBytesThreeIn", 2044, "\xF0\x9F\x98\x80", 2044, true},
        CutCase{"FourBytesEndingAtTheEdge", 2043, "\xF0\x9F\x98\x80", 2047, true},
        // Starting at the edge: nothing of it kept.
        CutCase{"FourBytesFromTheEdge", 2047, "\xF0\x9F\x98\x80", 2047, true},
        // Windows-1252: bytes, cut where they fall (an "é" and a "€" at the edge).
        CutCase{"Windows1252", 2046, "\xE9\x80", 2047, false},
        // A lead byte and a stray continuation are no character: cut where they fall.
        CutCase{"BrokenSequence", 2046, "\xE2\x82", 2047, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniValueCut, TextBeforeTheEdgeThatIsNotUtf8IsCutWhereItFalls) {
  // A Windows-1252 "é" early on: the value is no UTF-8, so the bytes across
  // the edge are not taken for a UTF-8 character.
  const std::string value = "\xE9" + std::string(2045, 'a') + "\xC3\xA9" + "tail";
  const IniFile ini = IniFile::Parse("[S]\nK=" + value + "\n");
  EXPECT_EQ(ini.sections()[0].keys[0].value.size(), kMaxValueBytes);
}

TEST(UnmarkedUtf16, IsToldApartFromOtherText) {
  auto utf16 = [](std::u16string_view s, bool bigEndian) {
    std::string out;
    for (char16_t u : s) {
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out += bigEndian ? hi : lo;
      out += bigEndian ? lo : hi;
    }
    return out;
  };
  const std::u16string menu = u"[MainMenu0]\r\nCaption=Install \u00C9t\u00E9\r\nLink=setup.exe\r\n";
  const struct {
    const char* name;
    std::string bytes;
    UnmarkedUtf16 guess;
  } cases[] = {
      {"little-endian", utf16(menu, false), UnmarkedUtf16::LittleEndian},
      {"big-endian", utf16(menu, true), UnmarkedUtf16::BigEndian},
      {"with its mark it is read, not guessed", "\xFF\xFE" + utf16(menu, false), UnmarkedUtf16::No},
      {"UTF-8", "[MainMenu0]\nCaption=\xC3\x89t\xC3\xA9\n", UnmarkedUtf16::No},
      {"NUL bytes here and there", std::string("[S]\nK=a\0b\0c\nL=\0\0d\n", 18), UnmarkedUtf16::No},
      {"too short to tell", std::string("[\0S\0", 4) + "]", UnmarkedUtf16::No},
      {"empty", "", UnmarkedUtf16::No},
  };
  for (const auto& c : cases) EXPECT_EQ(GuessUnmarkedUtf16(c.bytes), c.guess) << c.name;
}

}  // namespace
}  // namespace brenvale

// The brand trailer: what a round trip keeps, and that no damaged or cut
// trailer is ever taken for a brand (the launcher then falls back).
#include "brand/Brand.h"
#include "platform/posix/BrandFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "TempFolder.h"

namespace brenvale {
namespace {

using State = BrandScan::State;

std::vector<unsigned char> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// The pieces are 16, 8, 23 and 15 bytes long, 62 together. The damage cases below use lengths such
// as 17, 7 and 14 that are one byte off these, so a changed piece needs its case changed too.
Brand Sample() {
  Brand b;
  b.picture = Bytes("BM-picture-bytes");
  // The explicit count of 8 keeps the zero bytes; built from the bare literal, the string would
  // stop at the first one and the icon would be empty.
  b.icon = Bytes(std::string("\0\0\1\0icon", 8));
  b.site = "https://author.example/";
  b.title = "Soci\xc3\xa9t\xc3\xa9 Setup";
  return b;
}

// The literal is split because a hex escape takes in every hex digit that follows it, and the E of
// ELF is one.
const std::string kImage =
    "\x7f"
    "ELF-the-executable-image";

std::vector<unsigned char> Branded(const Brand& b) {
  std::vector<unsigned char> file = Bytes(kImage);
  const auto trailer = EncodeBrand(b);
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

// Writes the low byte first, so 0x12345678 becomes 78 56 34 12. The four bytes must already exist:
// nothing here grows the vector.
void PutU32(std::vector<unsigned char>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
// Changes footer field `field` (0 title length, 1 version, 2-4 the other
// lengths, 5 payload CRC) and makes the footer's own check agree, so the test
// reaches the later checks.
void SetFooterField(std::vector<unsigned char>& f, int field, std::uint32_t v) {
  // Counted back from the end, so the file must still end in a whole footer of the current size.
  const std::size_t footer = f.size() - kBrandFooterSize;
  PutU32(f, footer + 4 * field, v);
  // The check covers the 24 bytes of the six fields, so it has to be computed after the field is
  // changed.
  PutU32(f, footer + 24, Crc32(f.data() + footer, 24));
}

// A trailer as the first release wrote it: no title, a 32-byte footer.
std::vector<unsigned char> FirstVersionTrailer(const Brand& b) {
  std::vector<unsigned char> out = b.picture;
  out.insert(out.end(), b.icon.begin(), b.icon.end());
  out.insert(out.end(), b.site.begin(), b.site.end());
  // Taken while the buffer holds the payload alone; after the resize below it would cover footer
  // bytes as well.
  const std::uint32_t payloadCrc = Crc32(out.data(), out.size());
  const std::size_t footer = out.size();
  // Room for six numbers of four bytes; the eight letters appended at the end bring the footer to
  // 32 bytes.
  out.resize(footer + 24);
  PutU32(out, footer, 1);
  PutU32(out, footer + 4, static_cast<std::uint32_t>(b.picture.size()));
  PutU32(out, footer + 8, static_cast<std::uint32_t>(b.icon.size()));
  PutU32(out, footer + 12, static_cast<std::uint32_t>(b.site.size()));
  PutU32(out, footer + 16, payloadCrc);
  // Covers the five numbers before it, so it must be written after them.
  PutU32(out, footer + 20, Crc32(out.data() + footer, 20));
  out.insert(out.end(), {'B', 'R', 'E', 'N', 'V', 'B', 'R', 'D'});
  return out;
}

TEST(BrandTrailer, RoundTripKeepsEveryPieceAndFindsTheImage) {
  // A brand with a site alone, and below one with nothing set: missing pieces are legal and must
  // come back empty, not make the trailer damaged.
  Brand partial;
  partial.site = "http://x.example";
  for (const Brand& b : {Sample(), partial, Brand{}}) {
    const auto file = Branded(b);
    const BrandScan scan = ScanBrand(file.data(), file.size());
    ASSERT_EQ(scan.state, State::kValid);
    EXPECT_EQ(scan.brand, b);
    EXPECT_EQ(scan.imageSize, kImage.size());
  }
}

TEST(BrandTrailer, AFirstVersionTrailerIsStillRead) {
  Brand old = Sample();
  // The old layout has no place for a title, so the scan equals this brand only if it gives back
  // an empty one.
  old.title.clear();
  std::vector<unsigned char> file = Bytes(kImage);
  const auto trailer = FirstVersionTrailer(old);
  file.insert(file.end(), trailer.begin(), trailer.end());
  const BrandScan scan = ScanBrand(file.data(), file.size());
  ASSERT_EQ(scan.state, State::kValid);
  EXPECT_EQ(scan.brand, old);
  EXPECT_EQ(scan.imageSize, kImage.size());
  // Twenty bytes from the end lies the low byte of the site length, which goes from 23 to 19 while
  // the stored check stays as it was.
  file[file.size() - 20] ^= 0x04;  // its own footer check still counts
  EXPECT_EQ(ScanBrand(file.data(), file.size()).state, State::kDamaged);
}

TEST(BrandTrailer, Crc32IsTheUsualOne) {
  // These tests also build trailers with Crc32, so an error in it could agree with itself; the
  // well-known check value for these nine digits ties it to the standard CRC-32.
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const unsigned char*>(check.data()), check.size()), 0xCBF43926u);
}

TEST(BrandTrailer, DamagedTrailersAreNoBrand) {
  const std::size_t payload =
      Sample().picture.size() + Sample().icon.size() + Sample().site.size() + Sample().title.size();
  struct Case {
    const char* name;
    // Changes the file in place; the loop below hands each case a fresh copy.
    std::function<void(std::vector<unsigned char>&)> damage;
    State expected;
  };
  // The state is kNone only where the file no longer ends in the magic; with the magic in place a
  // fault reads as kDamaged. The cut payload keeps the last 59 of its 62 bytes. The huge lengths
  // would wrap in a 32-bit sum: an icon of 0xFFFFFFF0 plus the 16 bytes of picture gives exactly
  // 0, so the total would look small enough to fit.
  const Case cases[] = {
      {"no trailer at all", [](auto& f) { f = Bytes(kImage); }, State::kNone},
      {"last byte cut off", [](auto& f) { f.pop_back(); }, State::kNone},
      {"only the footer left", [](auto& f) { f.erase(f.begin(), f.end() - kBrandFooterSize); },
       State::kDamaged},
      {"payload cut at its start",
       [&](auto& f) { f.erase(f.begin(), f.end() - kBrandFooterSize - payload + 3); },
       State::kDamaged},
      {"payload byte changed", [](auto& f) { f[kImage.size() + 2] ^= 0x01; }, State::kDamaged},
      {"payload checksum wrong", [](auto& f) { SetFooterField(f, 5, 0x12345678); },
       State::kDamaged},
      {"footer checksum wrong", [](auto& f) { f[f.size() - 12] ^= 0x80; }, State::kDamaged},
      {"unknown version", [](auto& f) { SetFooterField(f, 1, 3); }, State::kDamaged},
      {"picture one byte longer", [](auto& f) { SetFooterField(f, 2, 17); }, State::kDamaged},
      {"icon one byte shorter", [](auto& f) { SetFooterField(f, 3, 7); }, State::kDamaged},
      {"title one byte shorter", [](auto& f) { SetFooterField(f, 0, 14); }, State::kDamaged},
      {"lengths past the file's start",
       [](auto& f) { SetFooterField(f, 2, static_cast<std::uint32_t>(f.size())); },
       State::kDamaged},
      {"huge picture length", [](auto& f) { SetFooterField(f, 2, 0xFFFFFFFFu); }, State::kDamaged},
      {"huge icon length", [](auto& f) { SetFooterField(f, 3, 0xFFFFFFF0u); }, State::kDamaged},
      {"huge site length", [](auto& f) { SetFooterField(f, 4, 0x80000000u); }, State::kDamaged},
      {"huge title length", [](auto& f) { SetFooterField(f, 0, 0x7FFFFFFFu); }, State::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = Branded(Sample());
    c.damage(file);
    const BrandScan scan = ScanBrand(file.data(), file.size());
    EXPECT_EQ(scan.state, c.expected);
    EXPECT_EQ(scan.imageSize, file.size()) << "a damaged brand must leave the file whole";
    // Nothing half read may leak out: the pieces stay empty even where some of them were intact.
    EXPECT_EQ(scan.brand, Brand{});
  }
}

TEST(BrandTrailer, ASiteThatIsNoWebAddressMakesTheBrandDamaged) {
  // Other schemes, a bare path, a space, a control character and a scheme with nothing after it.
  // The trailer comes whole from EncodeBrand, so it is the site itself that has to be refused.
  for (const char* site : {"file:///etc/passwd", "/usr/bin/xterm", "https://a b", "https://\x01x",
                           "javascript:alert(1)", "https://"}) {
    SCOPED_TRACE(site);
    Brand b = Sample();
    b.site = site;
    const auto file = Branded(b);
    EXPECT_EQ(ScanBrand(file.data(), file.size()).state, State::kDamaged);
  }
}

TEST(BrandTrailer, ATitleThatIsNoPrintableTextMakesTheBrandDamaged) {
  // Besides control characters and blanks, these hold broken UTF-8: a lone Latin-1 byte and a lead
  // byte with nothing after it. The last one is a control character, U+0085, in valid two-byte
  // form.
  for (const char* title :
       {"Line\nbreak", "\x1b]0;retitled\x07", "caf\xe9", "\xc3", "   ", "\xc2\x85next line"}) {
    SCOPED_TRACE(title);
    Brand b = Sample();
    b.title = title;
    const auto file = Branded(b);
    EXPECT_EQ(ScanBrand(file.data(), file.size()).state, State::kDamaged);
  }
}

TEST(BrandTrailer, Titles) {
  struct Case {
    std::string title;
    bool taken;
  };
  // The malformed entries are a two-byte form of a plain dot, the surrogate U+D800 and U+110000,
  // one past the last code point. The empty title is refused here although a brand without a title
  // is valid, so a reader must not put a missing title to this check. The count of 10 keeps the
  // text after the zero byte, without which the plain title "nul" would be tested.
  const Case cases[] = {
      {"Brenvale", true},
      {"Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale \xe2\x80\x94 Setup", true},
      {"\xce\x95\xce\xb3\xce\xba\xce\xb1\xcf\x84\xce\xac\xcf\x83\xcf\x84\xce\xb1\xcf\x83\xce\xb7",
       true},  // Greek
      {"\xf0\x9f\x92\xbf Disc", true},
      {std::string(kMaxBrandTitle, 'a'), true},
      {std::string(kMaxBrandTitle + 1, 'a'), false},
      {"", false},
      {" \xc2\xa0 ", false},  // only blanks
      {"Tab\there", false},
      {"\xc0\xae overlong", false},
      {"\xed\xa0\x80 surrogate", false},
      {"\xf4\x90\x80\x80 past U+10FFFF", false},
      {std::string("nul\0inside", 10), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBrandTitle(c.title), c.taken) << c.title;
  // 64 characters of two bytes each still fit.
  std::string accents;
  // Twice kMaxBrandTitle in bytes, which shows that the limit counts characters.
  for (std::size_t i = 0; i < kMaxBrandTitle; ++i) accents += "\xc3\xa9";
  EXPECT_TRUE(IsBrandTitle(accents));
}

TEST(BrandTrailer, WebAddresses) {
  EXPECT_TRUE(IsWebAddress("https://example.org/"));
  // The scheme is matched without regard to case.
  EXPECT_TRUE(IsWebAddress("HTTP://example.org/a?b=c%20d#e"));
  EXPECT_FALSE(IsWebAddress("ftp://example.org/"));
  EXPECT_FALSE(IsWebAddress("https://example.org/\xc3\xa9"));
  EXPECT_FALSE(IsWebAddress("https://example.org/\n"));
  // The scheme takes 8 bytes, so this address is exactly kMaxBrandSite long and the next is one
  // byte over.
  EXPECT_TRUE(IsWebAddress("https://" + std::string(kMaxBrandSite - 8, 'a')));
  EXPECT_FALSE(IsWebAddress("https://" + std::string(kMaxBrandSite - 7, 'a')));
}

TEST(BrandTrailer, EveryOneBitChangeIsCaught) {
  const auto good = Branded(Sample());
  // Starts behind the image, since the trailer's checksums do not cover the image's bytes.
  for (std::size_t i = kImage.size(); i < good.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      auto file = good;
      file[i] ^= static_cast<unsigned char>(1 << bit);
      // Only kValid is ruled out: a flipped bit in the magic may read as no brand at all, one
      // elsewhere as a damaged brand.
      ASSERT_NE(ScanBrand(file.data(), file.size()).state, State::kValid) << i << ":" << bit;
    }
  }
}

TEST(BrandTrailer, CutFilesAndTails) {
  const auto file = Branded(Sample());
  // Any file cut short reads as unbranded or damaged, never as a brand.
  for (std::size_t n = 0; n < file.size(); ++n) {
    ASSERT_NE(ScanBrand(file.data(), n).state, State::kValid) << n;
  }
  // A tail that holds the whole payload is enough: that is all the launcher reads.
  for (std::size_t k = 0; k < file.size(); ++k) {
    // The image is 25 bytes, so tails starting at 0 to 25 hold the whole payload and are valid.
    // From 26 on the payload is cut, and the answer turns to kNone once fewer bytes are left than
    // the older, smaller footer has.
    const BrandScan scan = ScanBrand(file.data() + k, file.size() - k);
    // A tail holding the magic and the version is a brand that is cut.
    const State expected = k <= kImage.size()                      ? State::kValid
                           : file.size() - k >= kBrandFooterSizeV1 ? State::kDamaged
                                                                   : State::kNone;
    ASSERT_EQ(scan.state, expected) << k;
  }
}

TEST(BrandFile, ReadsTheTailOfAFile) {
  test::TempFolder dir;
  const auto good = Branded(Sample());
  auto bad = good;
  // Changes the first payload byte and leaves the footer whole, so the file still ends like a
  // branded one.
  bad[kImage.size()] ^= 0xFF;
  const std::string goodPath = dir.Write("good", std::string(good.begin(), good.end()));
  const std::string badPath = dir.Write("bad", std::string(bad.begin(), bad.end()));
  const std::string plain = dir.Write("plain", kImage);
  const std::string empty = dir.Write("empty", "");

  const auto brand = ReadBrandFile(goodPath);
  ASSERT_TRUE(brand.has_value());
  EXPECT_EQ(*brand, Sample());
  // The caller gets the same empty answer for a damaged brand, no brand, an empty file, a missing
  // file and a folder.
  EXPECT_FALSE(ReadBrandFile(badPath));
  EXPECT_FALSE(ReadBrandFile(plain));
  EXPECT_FALSE(ReadBrandFile(empty));
  EXPECT_FALSE(ReadBrandFile(dir.path() + "missing"));
  EXPECT_FALSE(ReadBrandFile(dir.path()));
}

}  // namespace
}  // namespace brenvale

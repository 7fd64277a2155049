// The brand trailer: what a round trip keeps, and that no damaged or cut
// trailer is ever taken for a brand (the launcher then falls back).
#include "brand/Brand.h"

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

Brand Sample() {
  Brand b;
  b.picture = Bytes("BM-picture-bytes");
  b.icon = Bytes(std::string("\0\0\1\0icon", 8));
  b.site = "https://author.example/";
  return b;
}

const std::string kImage =
    "\x7f"
    "ELF-the-executable-image";

std::vector<unsigned char> Branded(const Brand& b) {
  std::vector<unsigned char> file = Bytes(kImage);
  const auto trailer = EncodeBrand(b);
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

void PutU32(std::vector<unsigned char>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
// Changes footer field `field` (0 version, 1-3 lengths, 4 payload CRC) and
// makes the footer's own check agree, so the test reaches the later checks.
void SetFooterField(std::vector<unsigned char>& f, int field, std::uint32_t v) {
  const std::size_t footer = f.size() - kBrandFooterSize;
  PutU32(f, footer + 4 * field, v);
  PutU32(f, footer + 20, Crc32(f.data() + footer, 20));
}

TEST(BrandTrailer, RoundTripKeepsEveryPieceAndFindsTheImage) {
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

TEST(BrandTrailer, Crc32IsTheUsualOne) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const unsigned char*>(check.data()), check.size()), 0xCBF43926u);
}

TEST(BrandTrailer, DamagedTrailersAreNoBrand) {
  const std::size_t payload = Sample().picture.size() + Sample().icon.size() + Sample().site.size();
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
    State expected;
  };
  const Case cases[] = {
      {"no trailer at all", [](auto& f) { f = Bytes(kImage); }, State::kNone},
      {"last byte cut off", [](auto& f) { f.pop_back(); }, State::kNone},
      {"only the footer left", [](auto& f) { f.erase(f.begin(), f.end() - kBrandFooterSize); },
       State::kDamaged},
      {"payload cut at its start",
       [&](auto& f) { f.erase(f.begin(), f.end() - kBrandFooterSize - payload + 3); },
       State::kDamaged},
      {"payload byte changed", [](auto& f) { f[kImage.size() + 2] ^= 0x01; }, State::kDamaged},
      {"payload checksum wrong", [](auto& f) { SetFooterField(f, 4, 0x12345678); },
       State::kDamaged},
      {"footer checksum wrong", [](auto& f) { f[f.size() - 12] ^= 0x80; }, State::kDamaged},
      {"unknown version", [](auto& f) { SetFooterField(f, 0, 2); }, State::kDamaged},
      {"picture one byte longer", [](auto& f) { SetFooterField(f, 1, 17); }, State::kDamaged},
      {"icon one byte shorter", [](auto& f) { SetFooterField(f, 2, 7); }, State::kDamaged},
      {"lengths past the file's start",
       [](auto& f) { SetFooterField(f, 1, static_cast<std::uint32_t>(f.size())); },
       State::kDamaged},
      {"huge picture length", [](auto& f) { SetFooterField(f, 1, 0xFFFFFFFFu); }, State::kDamaged},
      {"huge icon length", [](auto& f) { SetFooterField(f, 2, 0xFFFFFFF0u); }, State::kDamaged},
      {"huge site length", [](auto& f) { SetFooterField(f, 3, 0x80000000u); }, State::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = Branded(Sample());
    c.damage(file);
    const BrandScan scan = ScanBrand(file.data(), file.size());
    EXPECT_EQ(scan.state, c.expected);
    EXPECT_EQ(scan.imageSize, file.size()) << "a damaged brand must leave the file whole";
    EXPECT_EQ(scan.brand, Brand{});
  }
}

TEST(BrandTrailer, ASiteThatIsNoWebAddressMakesTheBrandDamaged) {
  for (const char* site : {"file:///etc/passwd", "/usr/bin/xterm", "https://a b", "https://\x01x",
                           "javascript:alert(1)", "https://"}) {
    SCOPED_TRACE(site);
    Brand b = Sample();
    b.site = site;
    const auto file = Branded(b);
    EXPECT_EQ(ScanBrand(file.data(), file.size()).state, State::kDamaged);
  }
}

TEST(BrandTrailer, WebAddresses) {
  EXPECT_TRUE(IsWebAddress("https://example.org/"));
  EXPECT_TRUE(IsWebAddress("HTTP://example.org/a?b=c%20d#e"));
  EXPECT_FALSE(IsWebAddress("ftp://example.org/"));
  EXPECT_FALSE(IsWebAddress("https://example.org/\xc3\xa9"));
  EXPECT_FALSE(IsWebAddress("https://example.org/\n"));
  EXPECT_TRUE(IsWebAddress("https://" + std::string(kMaxBrandSite - 8, 'a')));
  EXPECT_FALSE(IsWebAddress("https://" + std::string(kMaxBrandSite - 7, 'a')));
}

TEST(BrandTrailer, EveryOneBitChangeIsCaught) {
  const auto good = Branded(Sample());
  for (std::size_t i = kImage.size(); i < good.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      auto file = good;
      file[i] ^= static_cast<unsigned char>(1 << bit);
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
    const BrandScan scan = ScanBrand(file.data() + k, file.size() - k);
    const State expected = k <= kImage.size()                    ? State::kValid
                           : file.size() - k >= kBrandFooterSize ? State::kDamaged
                                                                 : State::kNone;
    ASSERT_EQ(scan.state, expected) << k;
  }
}

TEST(BrandFile, ReadsTheTailOfAFile) {
  test::TempFolder dir;
  const auto good = Branded(Sample());
  auto bad = good;
  bad[kImage.size()] ^= 0xFF;
  const std::string goodPath = dir.Write("good", std::string(good.begin(), good.end()));
  const std::string badPath = dir.Write("bad", std::string(bad.begin(), bad.end()));
  const std::string plain = dir.Write("plain", kImage);
  const std::string empty = dir.Write("empty", "");

  const auto brand = ReadBrandFile(goodPath);
  ASSERT_TRUE(brand.has_value());
  EXPECT_EQ(*brand, Sample());
  EXPECT_FALSE(ReadBrandFile(badPath));
  EXPECT_FALSE(ReadBrandFile(plain));
  EXPECT_FALSE(ReadBrandFile(empty));
  EXPECT_FALSE(ReadBrandFile(dir.path() + "missing"));
  EXPECT_FALSE(ReadBrandFile(dir.path()));
}

}  // namespace
}  // namespace brenvale

// A brand's PNG picture as the launchers decode it: every kind of PNG shows
// its samples as stored, over the window colour where it is transparent, the
// same as the BMP that an earlier launcher is given of it; and a damaged one
// is refused, never half shown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brand/Artwork.h"
#include "picture/Picture.h"
#include "picture/PngKinds.h"
#include "png/Png.h"

namespace brenvale {
namespace {

using test::kPngKinds;
using test::PngKind;

const unsigned char* U(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// How the brand command decoded a PNG before: libpng's simplified reader,
// then the 24-bit BMP it stored.
std::optional<Image> EarlierRoute(const std::string& file) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) return std::nullopt;
  png.format = PNG_FORMAT_RGBA;
  Image img;
  img.width = static_cast<int>(png.width), img.height = static_cast<int>(png.height);
  img.depth = 4;
  img.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) return std::nullopt;
  const auto bmp = EncodeBmp24(img, kPictureBackground);
  return DecodeBmp(bmp.data(), bmp.size());
}

TEST(PngPicture, EveryKindShowsItsSamplesOverTheWindowColourAsTheBmpRouteDoes) {
  for (const PngKind& k : kPngKinds) {
    SCOPED_TRACE(k.name);
    const std::string file = test::WritePng(k);
    const Image want = test::ShownOf(k);
    std::string why;
    auto rgba = DecodePng(U(file), file.size(), &why);
    ASSERT_TRUE(rgba) << why;
    ASSERT_EQ(rgba->depth, 4);
    EXPECT_EQ(rgba->width, test::kPngWidth);
    EXPECT_EQ(rgba->height, test::kPngHeight);
    // What an earlier launcher is given instead, and shows.
    const auto bmp = EncodeBmp24(*rgba, kPictureBackground);
    const auto viaBmp = DecodeBmp(bmp.data(), bmp.size());
    const Image shown = OverBackground(std::move(*rgba));
    EXPECT_EQ(shown.depth, 3);
    EXPECT_TRUE(shown.pixels == want.pixels);
    ASSERT_TRUE(viaBmp);
    EXPECT_TRUE(viaBmp->pixels == want.pixels);
    // The kinds libpng's simplified reader took as they are still look as
    // they did; the others now show as Windows' decoder shows them.
    const auto before = EarlierRoute(file);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->pixels == want.pixels, k.asBefore);
  }
}

TEST(PngPicture, ADamagedPngIsRefused) {
  const std::string good = test::WritePng(kPngKinds[0]);
  ASSERT_TRUE(DecodePng(U(good), good.size()));
  const std::size_t idat = good.find("IDAT"), iend = good.find("IEND");
  ASSERT_NE(idat, std::string::npos);
  ASSERT_NE(iend, std::string::npos);
  auto flipped = [&](std::size_t at) {
    std::string s = good;
    s[at] ^= 0x10;
    return s;
  };
  std::string wide = good, empty = good;
  wide[16] = 0, wide[17] = 0, wide[18] = 0x13, wide[19] = 0x88;  // 5000 pixels wide
  empty[16] = empty[17] = empty[18] = empty[19] = 0;
  struct Case {
    const char* name;
    std::string bytes;
    const char* refusal;
  };
  const Case cases[] = {
      {"nothing", "", "not a PNG"},
      {"the signature alone", good.substr(0, 8), "not a PNG"},
      {"a changed signature", flipped(1), "not a PNG"},
      {"cut after its header", good.substr(0, 33), "damaged PNG"},
      {"cut inside its pixels", good.substr(0, idat + 60), "damaged PNG"},
      {"cut before its end chunk", good.substr(0, iend - 4), "damaged PNG"},
      {"a changed pixel byte", flipped(idat + 40), "damaged PNG"},
      {"a changed header byte", flipped(24), "damaged PNG"},
      {"too wide", wide, "5000 x 37 pixels; at most 4096"},
      {"no pixels wide", empty, "0 x 37 pixels"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(DecodePng(U(c.bytes), c.bytes.size(), &why)) << c.name;
    EXPECT_NE(why.find(c.refusal), std::string::npos) << c.name << ": " << why;
  }
}

// Bytes changed anywhere, as a disk or a hand may change them: each copy
// either decodes whole, at its size, or is refused with a reason.
TEST(PngPicture, ChangedBytesDecodeWholeOrAreRefused) {
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  int refused = 0;
  for (const PngKind& k : kPngKinds) {
    const std::string good = test::WritePng(k);
    for (int i = 0; i < 300; ++i) {
      std::string bad = good;
      for (int n = 1 + next() % 3; n > 0; --n) bad[next() % bad.size()] ^= 1 << (next() % 8);
      if (next() % 4 == 0) bad.resize(next() % bad.size());
      std::string why;
      const auto img = DecodePng(U(bad), bad.size(), &why);
      if (img) {
        EXPECT_EQ(img->pixels.size(), static_cast<std::size_t>(img->width) * img->height * 4);
      } else {
        ++refused;
        EXPECT_FALSE(why.empty());
      }
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace brenvale

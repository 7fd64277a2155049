#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/Bitmap.h"
#include "ui/fltk/Resources.h"

namespace brenvale {
namespace {

// The built-in files as the program unpacks them.
const std::vector<unsigned char>& Bmp() {
  static const std::vector<unsigned char> bytes = resources::Unpack(resources::kBackground);
  return bytes;
}
const std::vector<unsigned char>& Ico() {
  static const std::vector<unsigned char> bytes = resources::Unpack(resources::kIcon);
  return bytes;
}

TEST(Bitmap, BuiltInPictureIs400By350With256Colours) {
  const std::vector<unsigned char>& bmp = Bmp();
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[28], 8);  // bits per pixel
  // Carried packed, in much less than its size.
  EXPECT_LT(resources::kBackground.size, bmp.size() / 2);
  const auto img = DecodeBmp(bmp.data(), bmp.size());
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, 400);
  EXPECT_EQ(img->height, 350);
  EXPECT_EQ(img->pixels.size(), 400u * 350u * 3u);
}

TEST(Bitmap, BuiltInIconHoldsEightImages) {
  const auto images = DecodeIco(Ico().data(), Ico().size());
  std::vector<int> sizes;
  for (const Image& i : images) sizes.push_back(i.width);
  EXPECT_EQ(sizes, (std::vector<int>{16, 16, 24, 24, 32, 32, 48, 48}));
  // Corners are transparent, the middle is not.
  const Image& big = images.back();
  EXPECT_EQ(big.pixels[3], 0);
  EXPECT_EQ(big.pixels[(24 * 48 + 24) * 4 + 3], 255);
}

TEST(Bitmap, RefusalsSayWhy) {
  const std::vector<unsigned char> bmp = Bmp();
  auto with = [&](std::size_t at, std::vector<unsigned char> bytes) {
    std::vector<unsigned char> b = bmp;
    for (std::size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
    return b;
  };
  const struct {
    std::vector<unsigned char> bytes;
    bool alpha;
    const char* why;
  } cases[] = {
      {with(0, {'G', 'I'}), true, "not a BMP picture"},
      {{bmp.begin(), bmp.begin() + 40}, true, "damaged BMP (short header)"},
      {with(14, {39, 0, 0, 0}), true, "damaged BMP (short header)"},
      {with(28, {16}), true, "BMP with 16 bits per pixel; only 8, 24 or 32 are taken"},
      {with(28, {32}), false, "BMP with 32 bits per pixel; only 8 or 24 are taken"},
      {with(30, {1}), true, "compressed BMP; only uncompressed is taken"},
      {with(18, {0x88, 0x13}), true, "BMP of 5000 x 350 pixels; at most 4096 on each side"},
      // The most negative height, top-down: its size is told, not wrapped round.
      {with(22, {0, 0, 0, 0x80}), true,
       "BMP of 400 x 2147483648 pixels; at most 4096 on each side"},
      {{bmp.begin(), bmp.end() - 1}, true, "damaged BMP (pixels or colour table cut short)"},
      {with(10, {0xFF, 0xFF, 0xFF, 0}), true, "damaged BMP (pixels or colour table cut short)"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(DecodeBmp(c.bytes.data(), c.bytes.size(), &why, c.alpha).has_value()) << c.why;
    EXPECT_EQ(why, c.why);
  }
  std::string why;
  EXPECT_TRUE(DecodeBmp(bmp.data(), bmp.size(), &why, false).has_value());
  const std::vector<unsigned char> ico = Ico();
  EXPECT_TRUE(DecodeIco(ico.data(), 100, &why).empty());
  EXPECT_EQ(why, "damaged ICO (its directory is cut short)");
  std::vector<unsigned char> deep = ico;
  for (std::size_t i = 0; i < deep[4]; ++i) {
    const std::size_t offset = deep[6 + 16 * i + 12] | deep[6 + 16 * i + 13] << 8;
    deep[offset + 14] = 16;  // bits per pixel
  }
  EXPECT_TRUE(DecodeIco(deep.data(), deep.size(), &why).empty());
  EXPECT_EQ(why,
            "the icon holds no image the launcher can show (uncompressed 8, 24 or 32 bits per "
            "pixel, at most 256 on each side)");
}

TEST(Bitmap, TruncatedOrCorruptDataGivesNothing) {
  const std::vector<unsigned char> bmp = Bmp();
  for (std::size_t cut : {0ul, 10ul, 54ul, 1000ul, bmp.size() - 1}) {
    EXPECT_FALSE(DecodeBmp(bmp.data(), cut).has_value()) << cut;
  }
  std::vector<unsigned char> huge = bmp;
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
  EXPECT_FALSE(DecodeBmp(huge.data(), huge.size()).has_value());
  const std::vector<unsigned char> ico = Ico();
  EXPECT_TRUE(DecodeIco(ico.data(), 100).empty());
}

}  // namespace
}  // namespace brenvale

#include <gtest/gtest.h>

#include <vector>

#include "ui/Resources.h"

#include "ui/Bitmap.h"

namespace brenvale {
namespace {

TEST(Bitmap, BuiltInPictureIs400By350With256Colours) {
  ASSERT_GE(resources::kBackgroundBmpSize, 54u);
  EXPECT_EQ(resources::kBackgroundBmp[28], 8);  // bits per pixel
  const auto img = DecodeBmp(resources::kBackgroundBmp, resources::kBackgroundBmpSize);
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, 400);
  EXPECT_EQ(img->height, 350);
  EXPECT_EQ(img->pixels.size(), 400u * 350u * 3u);
}

TEST(Bitmap, BuiltInIconHoldsEightImages) {
  const auto images = DecodeIco(resources::kIconIco, resources::kIconIcoSize);
  std::vector<int> sizes;
  for (const Image& i : images) sizes.push_back(i.width);
  EXPECT_EQ(sizes, (std::vector<int>{16, 16, 24, 24, 32, 32, 48, 48}));
  // Corners are transparent, the middle is not.
  const Image& big = images.back();
  EXPECT_EQ(big.pixels[3], 0);
  EXPECT_EQ(big.pixels[(24 * 48 + 24) * 4 + 3], 255);
}

TEST(Bitmap, TruncatedOrCorruptDataGivesNothing) {
  const std::vector<unsigned char> bmp(resources::kBackgroundBmp,
                                       resources::kBackgroundBmp + resources::kBackgroundBmpSize);
  for (std::size_t cut : {0ul, 10ul, 54ul, 1000ul, bmp.size() - 1}) {
    EXPECT_FALSE(DecodeBmp(bmp.data(), cut).has_value()) << cut;
  }
  std::vector<unsigned char> huge = bmp;
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
  EXPECT_FALSE(DecodeBmp(huge.data(), huge.size()).has_value());
  const std::vector<unsigned char> ico(resources::kIconIco,
                                       resources::kIconIco + resources::kIconIcoSize);
  EXPECT_TRUE(DecodeIco(ico.data(), 100).empty());
}

}  // namespace
}  // namespace brenvale

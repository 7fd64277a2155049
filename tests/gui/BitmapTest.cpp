#include <gtest/gtest.h>

#include <cstdint>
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
    // A copy of exactly that size: a read past it is one the sanitizers see.
    const std::vector<unsigned char> part(bmp.begin(), bmp.begin() + cut);
    EXPECT_FALSE(DecodeBmp(part.data(), part.size()).has_value()) << cut;
  }
  std::vector<unsigned char> huge = bmp;
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
  EXPECT_FALSE(DecodeBmp(huge.data(), huge.size()).has_value());
  const std::vector<unsigned char> ico = Ico();
  EXPECT_TRUE(DecodeIco(ico.data(), 100).empty());
}

// An 8-bit BMP of `width` x `height`, `colours` in its table (the header says
// `said`), every pixel `index`; the bytes exactly as long as they must be.
std::vector<unsigned char> EightBitBmp(int width, int height, unsigned colours, unsigned said,
                                       unsigned char index) {
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
  const std::size_t offset = 14 + 40 + colours * 4;
  std::vector<unsigned char> b(offset + stride * static_cast<std::size_t>(height), 0);
  auto u32 = [&b](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  u32(2, static_cast<std::uint32_t>(b.size()));
  u32(10, static_cast<std::uint32_t>(offset));
  u32(14, 40);
  u32(18, static_cast<std::uint32_t>(width));
  u32(22, static_cast<std::uint32_t>(height));
  b[26] = 1, b[28] = 8;
  u32(46, said);
  for (unsigned c = 0; c < colours; ++c) {  // blue, green, red: colour c is (c, 255 - c, 7)
    b[54 + c * 4] = 7, b[55 + c * 4] = static_cast<unsigned char>(255 - c);
    b[56 + c * 4] = static_cast<unsigned char>(c);
  }
  for (std::size_t i = offset; i < b.size(); ++i) b[i] = index;
  return b;
}

// Each limit at its edge and one past: the colour index against the table's
// length, the side against the largest, the bytes against what the rows need.
// Each case decodes its own buffer, of exactly its size.
TEST(Bitmap, LimitsAtTheirEdgeAndOnePast) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    bool decodes;
    unsigned char red;  // of the first pixel, when it decodes
  } cases[] = {
      {"the table's last colour", EightBitBmp(3, 2, 2, 2, 1), true, 1},
      {"an index equal to the table's length", EightBitBmp(3, 2, 2, 2, 2), false, 0},
      {"256 colours, the last", EightBitBmp(1, 1, 256, 256, 255), true, 255},
      {"no count: 256", EightBitBmp(1, 1, 256, 0, 200), true, 200},
      {"a count past 256: 256", EightBitBmp(1, 1, 256, 257, 255), true, 255},
      {"as wide as the widest", EightBitBmp(kMaxPictureSide, 1, 1, 1, 0), true, 0},
      {"one pixel wider", EightBitBmp(kMaxPictureSide + 1, 1, 1, 1, 0), false, 0},
      {"as high as the highest", EightBitBmp(1, kMaxPictureSide, 1, 1, 0), true, 0},
      {"one pixel higher", EightBitBmp(1, kMaxPictureSide + 1, 1, 1, 0), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto img = DecodeBmp(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(img.has_value(), c.decodes);
    if (img) {
      EXPECT_EQ(img->pixels[0], c.red);
    }
    // One byte short of the last row, in a buffer of that size.
    const std::vector<unsigned char> shorter(c.bytes.begin(), c.bytes.end() - 1);
    EXPECT_FALSE(DecodeBmp(shorter.data(), shorter.size()).has_value());
  }
  // A table that ends where the file does, its pixels placed before it: the
  // table is read whole or refused.
  std::vector<unsigned char> early = EightBitBmp(4, 1, 2, 2, 1);
  early[10] = 54;  // the pixels at the table
  const std::vector<unsigned char> tableCut(early.begin(), early.end() - 5);
  EXPECT_FALSE(DecodeBmp(tableCut.data(), tableCut.size()).has_value());
}

// A full table's rows are looked up four pixels at a time, the rest one by
// one: every pixel of rows of 7 (one step and three over) and of 3 (none but
// those over) gets its own index's colour, bottom row first in the file.
TEST(Bitmap, EveryPixelOfAFullTableTakesItsOwnColour) {
  for (const int width : {7, 3}) {
    SCOPED_TRACE(width);
    const int height = 2;
    std::vector<unsigned char> b = EightBitBmp(width, height, 256, 256, 0);
    const std::size_t offset = 14 + 40 + 256 * 4;
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    auto indexAt = [width](int x, int y) {
      return static_cast<unsigned char>(37 * (y * width + x) + 250);
    };
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) b[offset + stride * (height - 1 - y) + x] = indexAt(x, y);
    }
    const auto img = DecodeBmp(b.data(), b.size());
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->pixels.size(), static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const unsigned char c = indexAt(x, y);
        const unsigned char* px = &img->pixels[(static_cast<std::size_t>(y) * width + x) * 3];
        EXPECT_EQ(px[0], c) << x << "," << y;
        EXPECT_EQ(px[1], 255 - c) << x << "," << y;
        EXPECT_EQ(px[2], 7) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace brenvale

// A brand's picture as the exe decodes it, with the system's own PNG decoder:
// every kind of PNG gives the pixels the Linux launcher shows of it (written
// beside it by tests/brand/MakeBrandedExes.cpp), and a damaged one gives
// none, so that the window shows its built-in picture. Runs under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/WinPicture.h"
#include "win32/BrandedExes.h"

namespace {

namespace b = brenvale::test::branded;

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kDir = BRENVALE_BRANDED_DIR "/" + std::string(b::kPictures) + "/";

TEST(ExePicture, EveryKindOfPngShowsAsOnLinux) {
  std::ifstream list(BRENVALE_BRANDED_DIR "/" + std::string(b::kPictureList));
  std::string name;
  int kinds = 0;
  while (std::getline(list, name)) {
    SCOPED_TRACE(name);
    ++kinds;
    const auto png = ReadAll(kDir + name + ".png");
    const auto onLinux = ReadAll(kDir + name + ".rgb");
    ASSERT_FALSE(png.empty());
    const auto shown = brenvale::DecodeBrandPicture(png);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->depth, 3);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < onLinux.size() && i < shown->pixels.size(); ++i) {
      differ += shown->pixels[i] != onLinux[i] ? 1 : 0;
    }
    EXPECT_EQ(shown->pixels.size(), onLinux.size());
    EXPECT_EQ(differ, 0u) << "samples that differ from the Linux launcher's";
  }
  EXPECT_GE(kinds, 4) << "the list of kinds was read";
}

TEST(ExePicture, ADamagedPngGivesNoPicture) {
  const auto good = ReadAll(kDir + "rgba8.png");
  ASSERT_GT(good.size(), 200u);
  ASSERT_TRUE(brenvale::DecodeBrandPicture(good));
  std::size_t idat = 0;
  while (idat + 4 < good.size() &&
         std::string(good.begin() + idat, good.begin() + idat + 4) != "IDAT") {
    ++idat;
  }
  auto flipped = good;
  flipped[idat + 40] ^= 0x10;
  const std::vector<unsigned char> cases[] = {
      std::vector<unsigned char>(good.begin(), good.begin() + 33),
      std::vector<unsigned char>(good.begin(), good.begin() + idat + 60),
      flipped,
      std::vector<unsigned char>(good.begin(), good.begin() + 8),
  };
  for (const auto& bytes : cases) {
    EXPECT_FALSE(brenvale::DecodeBrandPicture(bytes)) << bytes.size() << " bytes";
  }
}

// The budgets the Linux launcher and the brand command keep to: such a
// picture is refused before the system's decoder inflates a byte of it.
TEST(ExePicture, APngThatInflatesPastItsBudgetGivesNoPicture) {
  for (const char* name : b::kBombs) {
    SCOPED_TRACE(name);
    const auto png = ReadAll(kDir + name + ".png");
    ASSERT_GT(png.size(), 10000u);
    EXPECT_FALSE(brenvale::DecodeBrandPicture(png));
  }
}

}  // namespace

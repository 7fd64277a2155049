// brenvale-brand: what a branded copy carries, and that every bad input is
// refused with a message, a non-zero status and no file left behind.
#include "brand/BrandCommand.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "TempFolder.h"
#include "brand/Artwork.h"
#include "brand/Brand.h"
#include "ui/Bitmap.h"

namespace brenvale {
namespace {

namespace fs = std::filesystem;

std::string Str(const std::vector<unsigned char>& v) {
  return {v.begin(), v.end()};
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The smallest headers the command takes for executables.
std::string FakeElf() {
  std::string b(64, '\0');
  std::memcpy(&b[0],
              "\x7f"
              "ELF",
              4);
  b[4] = 2, b[5] = 1, b[6] = 1;
  b[16] = 2;  // ET_EXEC
  return b + "code";
}
std::string FakePe() {
  std::string b(128, '\0');
  b[0] = 'M', b[1] = 'Z';
  b[60] = 64;
  std::memcpy(&b[64], "PE\0\0", 4);
  b[64 + 22] = 0x02, b[64 + 23] = 0x01;  // executable image, 32-bit machine
  return b + "code";
}

Image Gradient(int w, int h, bool alpha) {
  Image img;
  img.width = w, img.height = h, img.depth = alpha ? 4 : 3;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      img.pixels.push_back(static_cast<unsigned char>(x * 255 / w));
      img.pixels.push_back(static_cast<unsigned char>(y * 255 / h));
      img.pixels.push_back(77);
      if (alpha) img.pixels.push_back(x < w / 2 ? 255 : 0);
    }
  }
  return img;
}

std::string Png(const Image& img) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = img.width, png.height = img.height;
  png.format = img.depth == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, img.pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, img.pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

std::string Bmp24(int w, int h) {
  const unsigned char bg[3] = {0, 0, 0};
  return Str(EncodeBmp24(Gradient(w, h, false), bg));
}

class BrandCommand : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    out_.str(""), err_.str("");
    return RunBrandCommand(args, out_, err_);
  }
  std::string P(const std::string& name) const { return dir_.path() + name; }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      names.insert(e.path().lexically_relative(dir_.path()).string());
    }
    return names;
  }

  test::TempFolder dir_;
  std::ostringstream out_, err_;
};

TEST_F(BrandCommand, RefusesBadInputAndWritesNothing) {
  dir_.Write("brenvale", FakeElf(), 0755);
  dir_.Write("text.txt", "just words\n");
  dir_.MakeDir("folder");
  dir_.Write("pic.png", Png(Gradient(40, 30, false)));
  dir_.Write("icon.png", Png(Gradient(64, 64, true)));
  std::string bmp32 = Bmp24(4, 4);
  bmp32[28] = 32;
  dir_.Write("deep.bmp", bmp32);
  std::string wide = Bmp24(4, 4);
  wide[18] = static_cast<char>(5000 & 0xFF), wide[19] = static_cast<char>(5000 >> 8);
  dir_.Write("wide.bmp", wide);
  dir_.Write("short.bmp", Bmp24(40, 40).substr(0, 300));
  std::string rle = Bmp24(4, 4);
  rle[30] = 1;
  dir_.Write("rle.bmp", rle);
  std::string bigPng = Png(Gradient(8, 8, false));
  bigPng[16] = 0, bigPng[17] = 0, bigPng[18] = 0x13, bigPng[19] = 0x88;  // width 5000
  dir_.Write("big.png", bigPng);
  dir_.Write("cut.png", Png(Gradient(40, 30, false)).substr(0, 60));
  dir_.Write("empty.ico", std::string("\0\0\1\0\0\0", 6));
  if (getuid() != 0) dir_.Write("locked.png", Png(Gradient(4, 4, false)), 0);

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string in = P("brenvale"), out = P("out/brenvale");
  fs::create_directories(P("out"));
  const std::vector<Case> cases = {
      {{"--site", "https://a.example/", P("missing"), out}, 1, "no such file"},
      {{"--site", "https://a.example/", P("folder"), out}, 1, "not a file"},
      {{"--site", "https://a.example/", P("text.txt"), out},
       1,
       "not a Linux (ELF) or Windows (PE)"},
      {{"--site", "https://a.example/", P("pic.png"), out}, 1, "not a Linux (ELF) or Windows (PE)"},
      {{"--picture", P("missing.bmp"), in, out}, 1, "missing.bmp: cannot be read"},
      {{"--picture", P("text.txt"), in, out}, 1, "not a BMP or PNG picture"},
      {{"--picture", P("deep.bmp"), in, out}, 1, "32 bits per pixel; only 8 or 24"},
      {{"--picture", P("wide.bmp"), in, out}, 1, "5000 x 4 pixels; at most 4096"},
      {{"--picture", P("short.bmp"), in, out}, 1, "damaged BMP"},
      {{"--picture", P("rle.bmp"), in, out}, 1, "compressed BMP"},
      {{"--picture", P("big.png"), in, out}, 1, "5000 x 8 pixels; at most 4096"},
      {{"--picture", P("cut.png"), in, out}, 1, "damaged PNG"},
      {{"--icon", P("text.txt"), in, out}, 1, "not an ICO or PNG icon"},
      {{"--icon", P("empty.ico"), in, out}, 1, "no image the launcher can show"},
      {{"--icon", P("big.png"), in, out}, 1, "at most 4096"},
      {{"--site", "ftp://a.example/", in, out}, 1, "not an http:// or https:// address"},
      {{"--site", "https://a example/", in, out}, 1, "not an http:// or https:// address"},
      {{"--site", "https://a.example/", in, P("no/such/folder/brenvale")}, 1, "cannot be written"},
      {{"--picture", P("pic.png"), "--site", "https://a.example/", in, P("folder")},
       1,
       "cannot be written"},
      {{in, out}, 2, "at least one of"},
      {{"--site", "https://a.example/", in}, 2, "usage"},
      {{"--site", "https://a.example/", "--site", "https://b.example/", in, out}, 2, "twice"},
      {{"--site"}, 2, "needs a value"},
      {{"--colour", "red", in, out}, 2, "unknown option"},
  };
  const std::set<std::string> before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    EXPECT_EQ(Files(), before) << "a refusal leaves no file, temporary or not";
  }
  if (getuid() != 0) {
    EXPECT_EQ(Run({"--picture", P("locked.png"), in, out}), 1);
    EXPECT_NE(err_.str().find("cannot be read"), std::string::npos) << err_.str();
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(BrandCommand, ABrandedCopyCarriesTheNewArtworkAndStillRuns) {
  const std::string elf = FakeElf();
  dir_.Write("brenvale", elf, 0755);
  const Image picture = Gradient(500, 380, false);
  dir_.Write("pic.png", Png(picture));
  dir_.Write("icon.png", Png(Gradient(100, 60, true)));
  ASSERT_EQ(Run({"--picture", P("pic.png"), "--icon", P("icon.png"), "--site",
                 "https://author.example/", P("brenvale"), P("branded")}),
            0)
      << err_.str();

  const std::string copy = ReadAll(P("branded"));
  EXPECT_EQ(copy.substr(0, elf.size()), elf) << "the executable image stays as it was";
  struct stat st;
  ASSERT_EQ(stat(P("branded").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  const auto brand = ReadBrandFile(P("branded"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(brand->site, "https://author.example/");
  const auto shown = DecodeBmp(brand->picture.data(), brand->picture.size());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 500);
  EXPECT_EQ(shown->height, 380);
  EXPECT_EQ(shown->pixels, picture.pixels);
  std::set<int> sizes;
  for (const Image& i : DecodeIco(brand->icon.data(), brand->icon.size())) {
    sizes.insert(i.width);
    EXPECT_EQ(i.width, i.height);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48}));
  EXPECT_EQ(DecodeIco(brand->icon.data(), brand->icon.size()).size(), 8u);
  EXPECT_EQ(Files(), (std::set<std::string>{"brenvale", "pic.png", "icon.png", "branded"}));
}

TEST_F(BrandCommand, TransparentPicturePixelsTakeTheWindowColour) {
  dir_.Write("brenvale", FakeElf(), 0755);
  dir_.Write("pic.png", Png(Gradient(4, 2, true)));
  ASSERT_EQ(Run({"--picture", P("pic.png"), P("brenvale"), P("branded")}), 0) << err_.str();
  const auto brand = ReadBrandFile(P("branded"));
  ASSERT_TRUE(brand);
  const auto shown = DecodeBmp(brand->picture.data(), brand->picture.size());
  ASSERT_TRUE(shown);
  const unsigned char* right = &shown->pixels[3 * 3];  // x = 3: transparent
  EXPECT_EQ(std::vector<int>(right, right + 3), (std::vector<int>{20, 70, 129}));
  EXPECT_EQ(shown->pixels[0], 0);  // x = 0: opaque, as drawn
}

TEST_F(BrandCommand, ABmpIsCarriedAsItIs) {
  dir_.Write("brenvale", FakeElf(), 0755);
  const std::string bmp = ReadAll(std::string(BRENVALE_SOURCE_DIR) + "/resources/background.bmp");
  ASSERT_FALSE(bmp.empty());
  dir_.Write("pic.bmp", bmp);
  ASSERT_EQ(Run({"--picture", P("pic.bmp"), P("brenvale"), P("branded")}), 0) << err_.str();
  const auto brand = ReadBrandFile(P("branded"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(Str(brand->picture), bmp);
  EXPECT_TRUE(brand->icon.empty());
  EXPECT_TRUE(brand->site.empty());
}

TEST_F(BrandCommand, RebrandingReplacesTheTrailerAndKeepsWhatIsNotGiven) {
  const std::string elf = FakeElf();
  dir_.Write("brenvale", elf, 0700);
  dir_.Write("pic.png", Png(Gradient(20, 10, false)));
  ASSERT_EQ(Run({"--picture", P("pic.png"), "--site", "https://one.example/", P("brenvale"),
                 P("branded")}),
            0);
  const auto first = ReadBrandFile(P("branded"));
  ASSERT_TRUE(first);
  // In place, only the site changes.
  ASSERT_EQ(Run({"--site", "https://two.example/", P("branded"), P("branded")}), 0) << err_.str();
  const std::string copy = ReadAll(P("branded"));
  const auto second = ReadBrandFile(P("branded"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->site, "https://two.example/");
  EXPECT_EQ(second->picture, first->picture);
  EXPECT_EQ(copy.size(), elf.size() + EncodeBrand(*second).size()) << "no trailer on a trailer";
  struct stat st;
  ASSERT_EQ(stat(P("branded").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(BrandCommand, ADamagedBrandIsWarnedAboutAndOutdone) {
  Brand old;
  old.site = "https://old.example/";
  std::string damaged = FakeElf() + Str(EncodeBrand(old));
  damaged[FakeElf().size()] ^= 0x20;
  dir_.Write("brenvale", damaged, 0755);
  ASSERT_EQ(Run({"--site", "https://new.example/", P("brenvale"), P("branded")}), 0);
  EXPECT_NE(err_.str().find("damaged brand"), std::string::npos);
  const auto brand = ReadBrandFile(P("branded"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(brand->site, "https://new.example/");
}

TEST_F(BrandCommand, AnExeGetsItsIconBesideItAndAutorunPointsThere) {
  dir_.Write("brenvale.exe", FakePe(), 0644);
  dir_.Write("icon.png", Png(Gradient(32, 32, true)));
  dir_.MakeDir("medium");
  dir_.Write("medium/autorun.inf",
             "[autorun]\r\nopen=brenvale.exe\r\nicon=brenvale.exe\r\nlabel=My disc\r\n"
             "[Content]\r\nicon=kept\r\n");
  ASSERT_EQ(Run({"--icon", P("icon.png"), P("brenvale.exe"), P("medium/brenvale.exe")}), 0)
      << err_.str();
  const auto brand = ReadBrandFile(P("medium/brenvale.exe"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(ReadAll(P("medium/brenvale.ico")), Str(brand->icon));
  EXPECT_EQ(ReadAll(P("medium/autorun.inf")),
            "[autorun]\r\nopen=brenvale.exe\r\nicon=brenvale.ico\r\nlabel=My disc\r\n"
            "[Content]\r\nicon=kept\r\n");

  // Without an autorun.inf one is made.
  ASSERT_EQ(Run({"--icon", P("icon.png"), P("brenvale.exe"), P("Setup.exe")}), 0);
  EXPECT_EQ(ReadAll(P("autorun.inf")), "[autorun]\r\nopen=Setup.exe\r\nicon=Setup.ico\r\n");
  EXPECT_TRUE(fs::exists(P("Setup.ico")));
}

TEST(BrandAutorun, AnAutorunWithoutIconLineGetsOne) {
  test::TempFolder dir;
  dir.Write("brenvale.exe", FakePe(), 0644);
  dir.Write("icon.ico", Str(EncodeIco(Gradient(16, 16, true))));
  dir.Write("autorun.inf", "[autorun]\nopen=brenvale.exe");
  std::ostringstream out, err;
  ASSERT_EQ(RunBrandCommand({"--icon", dir.path() + "icon.ico", dir.path() + "brenvale.exe",
                             dir.path() + "brenvale.exe"},
                            out, err),
            0)
      << err.str();
  EXPECT_EQ(ReadAll(dir.path() + "autorun.inf"),
            "[autorun]\nopen=brenvale.exe\r\nicon=brenvale.ico\r\n");
}

}  // namespace
}  // namespace brenvale

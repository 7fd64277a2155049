// Branded copies of the real launcher, made by the real brenvale-brand and
// started on the display: the window shows the author's picture at its size
// under the author's title, the hotspot opens the author's site, and a
// damaged brand gives the built-in artwork.
//
// gtest before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "brand/Artwork.h"
#include "brand/Brand.h"
#include "platform/posix/BrandFile.h"
#include "gui/XInput.h"
#include "gui/XWindows.h"
#include "picture/BadArtwork.h"
#include "picture/Picture.h"

namespace brenvale::test {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kLeftColour = 0x0AC81E, kRightColour = 0x1E28DC;
constexpr const char* kSite = "https://brand.example/start?from=menu";
constexpr const char* kTitle = "Soci\xc3\xa9t\xc3\xa9 D\xc3\xa9mo Setup";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two colours side by side, split at x = 320.
std::vector<unsigned char> TwoColourBmp(int width, int height) {
  Image img;
  img.width = width, img.height = height, img.depth = 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long c = x < 320 ? kLeftColour : kRightColour;
      img.pixels.insert(img.pixels.end(),
                        {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                         static_cast<unsigned char>(c)});
    }
  }
  const unsigned char black[3] = {0, 0, 0};
  return EncodeBmp24(img, black);
}

// The two colours with alpha fading from clear at the left to opaque at the
// right in the rows above y = 100, as an 8-bit RGBA image.
Image FadingPicture(int width, int height) {
  Image img;
  img.width = width, img.height = height, img.depth = 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long c = x < 320 ? kLeftColour : kRightColour;
      img.pixels.insert(img.pixels.end(),
                        {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                         static_cast<unsigned char>(c),
                         static_cast<unsigned char>(y < 100 ? x * 255 / (width - 1) : 255)});
    }
  }
  return img;
}

std::string PngOf(const Image& img) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = img.width, png.height = img.height, png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, img.pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, img.pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

class BrandedLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    display = OpenTestDisplay();
    ASSERT_NE(display, nullptr) << "these tests need an X display";
    // The second item's empty link shows the application error box.
    folder.Write("setup.ini",
                 "[MainMenu0]\nCaption=Read me\nLink=readme.txt\n[MainMenu1]\nCaption=Broken\n");
    // The desktop opener as the launcher finds it on PATH: it notes what it was given.
    bin.Write("xdg-open", kRecordingOpener, 0755);
  }
  void TearDown() override {
    Stop();
    if (display != nullptr) XCloseDisplay(display);
  }

  // Runs brenvale-brand; true when it wrote `out`.
  bool RunBrand(const std::vector<std::string>& args, const std::string& out) {
    std::string cmd = std::string("'") + BRENVALE_BRAND_EXE + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " '" BRENVALE_EXE "' '" + out + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && fs::exists(out);
  }

  void Launch(const std::string& exe, const std::string& title = "Brenvale") {
    const std::string path = bin.path() + ":" + std::getenv("PATH");
    const std::string opened = folder.path() + "opened";
    pid = StartProgram(display, exe, {{"PATH", path}, {"OPENED", opened}}, window, title);
    title_ = title;
    ASSERT_NE(window, 0u);
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &child);
    std::this_thread::sleep_for(300ms);  // first paint
  }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    WaitFor([&] { return FindWindow(display, title_) == 0; });
  }
  void Size(int& w, int& h) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    w = a.width, h = a.height;
  }
  // The whole window of `exe`, started on the folder, with its size.
  std::vector<unsigned long> Shot(const std::string& exe, int& w, int& h) {
    Launch(exe);
    Size(w, h);
    auto pixels = Pixels(display, window, 0, 0, w, h);
    Stop();
    return pixels;
  }

  TempFolder folder, bin;
  Display* display = nullptr;
  pid_t pid = -1;
  Window window = 0;
  int rootX = 0, rootY = 0;
  std::string title_;
};

TEST_F(BrandedLauncher, ShowsThePictureAtItsSizeUnderItsTitleAndTheHotspotOpensTheSite) {
  const std::string picture = folder.Write("back.bmp", "");
  const auto bmp = TwoColourBmp(640, 400);
  std::ofstream(picture, std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  const std::string exe = folder.path() + "brenvale";
  ASSERT_TRUE(RunBrand({"--picture", picture, "--site", kSite, "--title", kTitle}, exe));

  Launch(exe, kTitle);
  int w = 0, h = 0;
  Size(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(PixelAt(display, window, 10, 10), kLeftColour);
  EXPECT_EQ(PixelAt(display, window, 630, 10), kRightColour);
  EXPECT_EQ(PixelAt(display, window, 630, 390), kRightColour);
  // The menu is drawn over it, in entry red.
  int red = 0;
  for (unsigned long p : Pixels(display, window, 80, 120, 100, 25)) red += IsRed(p) ? 1 : 0;
  EXPECT_GT(red, 30);

  // The application error box is captioned with the title too.
  PointerTo(display, rootX + 90, rootY + 162);
  std::this_thread::sleep_for(100ms);
  Button(display, 1, true);
  Button(display, 1, false);
  Window box = 0;
  EXPECT_TRUE(WaitFor([&] { return (box = FindWindow(display, kTitle, window)) != 0; }));
  KeyStroke(display, XK_Return);
  EXPECT_TRUE(WaitFor([&] { return FindWindow(display, kTitle, window) == 0; }));

  // Shape1 (from 448, 272) lies inside a picture this wide: a click there opens the site.
  PointerTo(display, rootX + 500, rootY + 320);
  std::this_thread::sleep_for(100ms);
  Button(display, 1, true);
  Button(display, 1, false);
  const std::string opened = folder.path() + "opened";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(opened); }));
  EXPECT_EQ(ReadAll(opened), kSite);
}

// The PNG is carried as given and decoded at start: the window shows the
// pixels that the BMP the brand command stored before would have shown.
TEST_F(BrandedLauncher, APngPictureShowsAsTheBmpOfItsPixels) {
  const Image fading = FadingPicture(640, 400);
  const std::string png = folder.Write("back.png", PngOf(fading));
  const auto bmpBytes = EncodeBmp24(fading, kPictureBackground);
  const std::string bmp = folder.Write("back.bmp", std::string(bmpBytes.begin(), bmpBytes.end()));
  const std::string withPng = folder.path() + "with-png", withBmp = folder.path() + "with-bmp";
  ASSERT_TRUE(RunBrand({"--picture", png}, withPng));
  ASSERT_TRUE(RunBrand({"--picture", bmp}, withBmp));
  const auto carried = ReadBrandFile(withPng);
  ASSERT_TRUE(carried);
  EXPECT_EQ(std::string(carried->picture.begin(), carried->picture.end()), ReadAll(png));

  int w = 0, h = 0, bw = 0, bh = 0;
  const auto shownPng = Shot(withPng, w, h);
  const auto shownBmp = Shot(withBmp, bw, bh);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(bw, 640);
  EXPECT_EQ(bh, 400);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < shownPng.size() && i < shownBmp.size(); ++i) {
    differ += shownPng[i] != shownBmp[i] ? 1 : 0;
  }
  EXPECT_EQ(shownPng.size(), shownBmp.size());
  EXPECT_EQ(differ, 0u);
  // Clear at the top left: the window's own colour.
  ASSERT_FALSE(shownPng.empty());
  EXPECT_EQ(shownPng[0], 0x144681u);
  EXPECT_EQ(shownPng[static_cast<std::size_t>(w) * 200 + 10], kLeftColour);
}

TEST_F(BrandedLauncher, ADamagedBrandGivesTheBuiltInArtwork) {
  const std::string plain = folder.path() + "brenvale";
  fs::copy_file(BRENVALE_EXE, plain);
  int w = 0, h = 0;
  const auto builtIn = Shot(plain, w, h);
  ASSERT_EQ(w, 400);
  ASSERT_EQ(h, 350);

  const std::string image = ReadAll(BRENVALE_EXE);
  const auto bmp = TwoColourBmp(500, 380);
  brenvale::Brand good;
  good.picture = bmp;
  good.site = kSite;
  const std::string trailer = [&] {
    const auto t = EncodeBrand(good);
    return std::string(t.begin(), t.end());
  }();
  brenvale::Brand notABmp = good;
  notABmp.picture.assign(bmp.size(), 'x');
  const auto noBmp = EncodeBrand(notABmp);
  // A sound block whose PNG does not decode: a byte of its pixels changed.
  brenvale::Brand badPng = good;
  const std::string png = PngOf(FadingPicture(500, 380));
  badPng.picture.assign(png.begin(), png.end());
  badPng.picture[png.find("IDAT") + 100] ^= 0x01;
  const auto noPng = EncodeBrand(badPng);
  // Sound blocks whose artwork would cost the launcher minutes and gigabytes.
  const auto blockOf = [&](const Bytes& picture, const Bytes& icon) {
    brenvale::Brand costly = good;
    costly.picture = picture, costly.icon = icon;
    const auto t = EncodeBrand(costly);
    return std::string(t.begin(), t.end());
  };
  const Bytes rows = RgbRows(100, 100);
  const std::string textBomb =
      blockOf(PngFile(100, 100, Zlib(rows), CompressedChunks("zTXt", 999, 8 << 20)), {});
  const std::string pixelBomb = blockOf(PngFile(100, 100, Zlib(rows, 64u << 20)), {});
  const std::string oneImage = blockOf(bmp, IcoNamingOneImage(IconDib(256), 1000));
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"a picture byte changed", image + trailer},
      {"a footer byte changed", image + trailer},
      {"cut short", image + trailer.substr(1000)},
      {"a picture that is no bitmap", image + std::string(noBmp.begin(), noBmp.end())},
      {"a PNG whose pixels do not decode", image + std::string(noPng.begin(), noPng.end())},
      {"a PNG whose text inflates to 8 GB", image + textBomb},
      {"a PNG whose pixels inflate to 64 MiB too many", image + pixelBomb},
  };
  cases[0].bytes[image.size() + 4000] ^= 0x01;
  cases[1].bytes[cases[1].bytes.size() - 20] ^= 0x01;
  for (const Case& c : cases) {
    const std::string exe = folder.Write("damaged", c.bytes, 0755);
    const auto shot = Shot(exe, w, h);
    EXPECT_EQ(w, 400) << c.name;
    EXPECT_EQ(h, 350) << c.name;
    EXPECT_TRUE(shot == builtIn) << c.name;
    fs::remove(exe);
  }
  // An icon of 1,000 entries naming one image: the branded picture shows,
  // with the built-in icon.
  const std::string exe = folder.Write("one-image", image + oneImage, 0755);
  Shot(exe, w, h);
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 380);
}

}  // namespace
}  // namespace brenvale::test

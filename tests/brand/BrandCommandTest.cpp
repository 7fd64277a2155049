// brenvale-brand: what a branded copy carries, and that every bad input is
// refused with a message, a non-zero status and no file left behind.
#include "brand/BrandCommand.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "NotAFile.h"
#include "TempFolder.h"
#include "brand/Artwork.h"
#include "brand/Brand.h"
#include "platform/posix/BrandFile.h"
#include "brand/HandMadePe.h"
#include "brand/PeResources.h"
#include "brand/ResourceIds.h"
#include "picture/BadArtwork.h"
#include "picture/Bitmap.h"
#include "picture/Picture.h"
#include "png/Png.h"

namespace brenvale {
namespace {

namespace fs = std::filesystem;

// Turns bytes into a string, so that they can be written to a file, joined to other content or
// compared with what ReadAll returns.
std::string Str(const std::vector<unsigned char>& v) {
  return {v.begin(), v.end()};
}

// Reads in binary mode, so no byte is translated. A file that cannot be opened gives an empty
// string rather than an error, which is why a test that depends on the content checks that it is
// not empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The smallest headers the command takes for executables; a launcher of
// this release carries the mark of one that shows PNG pictures.
std::string FakeElf(bool showsPng = true) {
  // 64 bytes is the length of a 64-bit ELF header; fields not set below stay zero.
  std::string b(64, '\0');
  std::memcpy(&b[0],
              "\x7f"
              "ELF",
              4);
  // The identification bytes: 64-bit class, little-endian data, ELF version 1.
  b[4] = 2, b[5] = 1, b[6] = 1;
  b[16] = 2;  // ET_EXEC
  // The mark stands between other bytes, behind the header, so it has to be found by searching the
  // image. Without it the same file plays a launcher that takes only BMP.
  return b + "code" + (showsPng ? std::string(kShowsPngMark) : std::string()) + "more code";
}
// Draws a picture whose pixels can be worked out by hand: red grows with x, green with y, blue is
// 77. With alpha the left half is opaque and the right half fully transparent. For a width of 4
// the reds are 0, 63, 127 and 191, and x = 2 and 3 are transparent. The same arguments give the
// same pixels, so a test can draw the expected picture again.
Image Gradient(int w, int h, bool alpha) {
  Image img;
  // The depth is in bytes per pixel and has to match the number of values pushed for a pixel
  // below.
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

// Encodes with libpng's simplified interface in two calls: the first has no buffer and reports the
// size needed, the second writes into a string of that size.
std::string Png(const Image& img) {
  png_image png;
  // libpng requires the structure to be zeroed before its version and the picture's fields are
  // set.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = img.width, png.height = img.height;
  png.format = img.depth == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, img.pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, img.pixels.data(), 0, nullptr));
  // The second call stores the number of bytes it wrote in size, so the string is trimmed to that.
  out.resize(size);
  return out;
}

// Gives an uncompressed BMP whose header fields the tests patch by offset: width at 18, bits per
// pixel at 28, compression at 30.
std::string Bmp24(int w, int h) {
  const unsigned char bg[3] = {0, 0, 0};
  return Str(EncodeBmp24(Gradient(w, h, false), bg));
}

// A small exe as the build makes one: code, and resources like the
// launcher's own (an icon group listing two icons, the picture bitmap,
// version information), in US English.
std::string SmallExe() {
  namespace h = test::handmade;
  // The image starts with a code section alone; the resources are added at the end through
  // WriteResources.
  h::ImageSpec spec;
  spec.sections = {{".text", h::Bytes(300, 0xC3), 0x60000020}};
  auto icons = pe::IconsFromIco(EncodeIco(Gradient(16, 16, true)), 1);
  EXPECT_TRUE(icons);
  std::vector<pe::Resource> res;
  // Adds a resource under a numeric type and name. All of them get language 0x409, which a later
  // test expects to find again on the replaced icon group.
  auto add = [&](std::uint16_t type, std::uint16_t name, h::Bytes data) {
    pe::Resource r;
    r.type = pe::ResourceKey::Id(type), r.name = pe::ResourceKey::Id(name);
    r.language = 0x409, r.data = std::move(data);
    res.push_back(std::move(r));
  };
  add(pe::kRtIcon, 1, icons->images[0]);  // just two of the eight, as if built so
  add(pe::kRtIcon, 2, icons->images[1]);
  h::Bytes group = icons->group;
  // The group has to agree with the two icons added above: the count at byte 4 becomes 2, and the
  // data is cut to the 6-byte header and two 14-byte entries, 34 bytes. Otherwise it would list
  // images that the exe lacks.
  group[4] = 2, group.resize(6 + 2 * 14);
  add(pe::kRtGroupIcon, kIconId, group);
  add(2, kBackgroundId, h::Text("the built-in picture"));
  add(pe::kRtVersion, 1, h::kWindresVersion);
  std::string error;
  const auto exe = pe::WriteResources(h::MakeImage(spec), res, error);
  EXPECT_TRUE(exe) << error;
  // EXPECT_TRUE does not end the function, so a failed write gives an empty string instead of
  // reading an empty optional. Callers that need the exe check for that.
  return exe ? Str(*exe) : std::string();
}

// The resources of the exe at `path`, by type and name.
std::map<std::pair<std::uint16_t, std::uint16_t>, pe::Resource> ResourcesOf(
    const std::string& path) {
  // Reads the file afresh, so the tests judge what is on disk and not what the command reported.
  const std::string bytes = ReadAll(path);
  std::string error;
  const auto res = pe::ReadResources({bytes.begin(), bytes.end()}, error);
  EXPECT_TRUE(res) << error;
  std::map<std::pair<std::uint16_t, std::uint16_t>, pe::Resource> out;
  if (res) {
    // The language is not part of the key, so of two resources that differ only in language the
    // later one would stay. If reading failed the map is empty, and a test's at() then throws.
    for (const pe::Resource& r : *res) out[{r.type.id, r.name.id}] = r;
  }
  return out;
}

// The brand block among an exe's resources, as the exe reads it at start.
std::optional<Brand> ExeBrand(const std::string& path) {
  // An exe without a brand block gives nullopt, which a test sees as a failed ASSERT_TRUE. An icon
  // is not looked for here, as the exe keeps it in its icon group.
  const auto res = ResourcesOf(path);
  const auto it = res.find({pe::kRtRcData, kBrandId});
  if (it == res.end()) return std::nullopt;
  return ReadBrandBlock(it->second.data.data(), it->second.data.size());
}

// Runs the command inside the test process on files in a temporary folder. GoogleTest makes a new
// fixture for each test, so neither files nor messages pass from one test to another.
class BrandCommand : public ::testing::Test {
 protected:
  // Both streams are emptied first, so a check after Run sees the messages of that run alone, even
  // when a test runs the command several times.
  int Run(std::vector<std::string> args) {
    out_.str(""), err_.str("");
    return RunBrandCommand(args, out_, err_);
  }
  // Plain joining: this relies on the folder's path ending with a separator.
  std::string P(const std::string& name) const { return dir_.path() + name; }
  // Lists folders as well as files, at any depth and relative to the temporary folder. Comparing
  // two such sets shows a file left behind or lost, but not a changed content.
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

// Sets up one good launcher and a collection of bad files, then runs a table of command lines.
// Most rows have a single fault, so the message can be tied to it.
TEST_F(BrandCommand, RefusesBadInputAndWritesNothing) {
  dir_.Write("brenvale", FakeElf(), 0755);
  dir_.Write("text.txt", "just words\n");
  dir_.MakeDir("folder");
  // This picture and the icon below are sound. They serve in rows where something else is wrong,
  // or as an INPUT that is no executable.
  dir_.Write("pic.png", Png(Gradient(40, 30, false)));
  dir_.Write("icon.png", Png(Gradient(64, 64, true)));
  std::string bmp32 = Bmp24(4, 4);
  // Byte 28 holds the bits per pixel; 24 becomes 32 while the rest of the file stays valid.
  bmp32[28] = 32;
  dir_.Write("deep.bmp", bmp32);
  std::string wide = Bmp24(4, 4);
  // The width is a little-endian number at byte 18: 5000 is 0x1388, so 0x88 goes first and 0x13
  // second.
  wide[18] = static_cast<char>(5000 & 0xFF), wide[19] = static_cast<char>(5000 >> 8);
  dir_.Write("wide.bmp", wide);
  // A 40 x 40 picture needs 40 rows of 120 bytes after 54 bytes of headers, 4854 in all. With 300
  // bytes the headers are whole and most pixels are gone.
  dir_.Write("short.bmp", Bmp24(40, 40).substr(0, 300));
  std::string rle = Bmp24(4, 4);
  // Byte 30 is the compression field, and 1 means run-length encoding.
  rle[30] = 1;
  dir_.Write("rle.bmp", rle);
  std::string bigPng = Png(Gradient(8, 8, false));
  // PNG stores the width big-endian at byte 16. The header chunk's checksum is not renewed, yet
  // the row below expects the message about the size, so the size has to be judged before the
  // checksum can make the picture count as damaged.
  bigPng[16] = 0, bigPng[17] = 0, bigPng[18] = 0x13, bigPng[19] = 0x88;  // width 5000
  dir_.Write("big.png", bigPng);
  // The signature and the header chunk take 33 bytes, so the size can still be read and the damage
  // shows only later in the file.
  dir_.Write("cut.png", Png(Gradient(40, 30, false)).substr(0, 60));
  // The length is passed because the text contains zero bytes. The last two bytes are the number
  // of images, here 0.
  dir_.Write("empty.ico", std::string("\0\0\1\0\0\0", 6));
  const auto str = [](const test::Bytes& b) { return std::string(b.begin(), b.end()); };
  // Files that cost a launcher far more than their size.
  dir_.Write("one-image.ico", str(test::IcoNamingOneImage(test::IconDib(256), 1000)));
  // Two images are well within the limit of 64, so only the check for shared bytes can refuse this
  // one; the icon above exceeds the limit itself.
  dir_.Write("twice.ico", str(test::IcoNamingOneImage(test::IconDib(48), 2)));
  // Rows for an ordinary 100 x 100 picture, used in both files below. Their dimensions are
  // harmless, so a check of width and height alone would let them pass.
  const test::Bytes rows = test::RgbRows(100, 100);
  dir_.Write("text-bomb.png", str(test::PngFile(100, 100, test::Zlib(rows),
                                                test::CompressedChunks("zTXt", 999, 8 << 20))));
  // 100 rows of 301 bytes, a filter byte and 300 of colour, make 30,100 bytes. The stream inflates
  // to far more than that.
  dir_.Write("pixel-bomb.png", str(test::PngFile(100, 100, test::Zlib(rows, 16u << 20))));
  // Root can read a file of mode 0, so the case would not fail for root and is left out there.
  if (getuid() != 0) dir_.Write("locked.png", Png(Gradient(4, 4, false)), 0);

  // Status 1 is for input or output that cannot be used, status 2 for a command line that is wrong
  // in itself. The message is a part of the expected text, not all of it.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // The folder for OUTPUT is created before the files are listed, so rows that use this path do
  // not fail merely because a folder is missing.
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
      {{"--icon", P("empty.ico"), in, out}, 1, "the icon lists no image"},
      {{"--icon", P("one-image.ico"), in, out}, 1, "lists 1000 images; at most 64"},
      {{"--icon", P("twice.ico"), in, out}, 1, "images 1 and 2 share their bytes"},
      {{"--picture", P("text-bomb.png"), in, out}, 1, "text and colour-profile chunks inflate"},
      {{"--picture", P("pixel-bomb.png"), in, out}, 1, "its pixels inflate to more than"},
      {{"--icon", P("pixel-bomb.png"), in, out}, 1, "its pixels inflate to more than"},
      {{"--icon", P("big.png"), in, out}, 1, "at most 4096"},
      {{"--site", "ftp://a.example/", in, out}, 1, "not an http:// or https:// address"},
      {{"--site", "https://a example/", in, out}, 1, "not an http:// or https:// address"},
      {{"--site", "https://a.example/", in, P("no/such/folder/brenvale")}, 1, "cannot be written"},
      {{"--picture", P("pic.png"), "--site", "https://a.example/", in, P("folder")},
       1,
       "cannot be written"},
      {{"--title", "", in, out}, 1, "not a title of 1 to 64 characters"},
      {{"--title", "Line\nbreak", in, out}, 1, "not a title"},
      {{"--title", std::string(65, 'a'), in, out}, 1, "not a title"},
      {{"--title", "caf\xe9", in, out}, 1, "not a title"},
      {{"--title", "Menu", P("text.txt"), out}, 1, "not a Linux (ELF) or Windows (PE)"},
      {{in, out}, 2, "at least one of"},
      {{"--site", "https://a.example/", in}, 2, "usage"},
      {{"--site", "https://a.example/", in, out, in}, 2, "usage"},
      // A later pair that cannot be branded: the earlier one is not written either.
      {{"--site", "https://a.example/", in, out, P("text.txt"), P("out/brenvale-arm64")},
       1,
       "not a Linux (ELF) or Windows (PE)"},
      {{"--site", "https://a.example/", in, out, in, P("no/such/folder/brenvale-arm64")},
       1,
       "cannot be written"},
      {{"--site", "https://a.example/", "--site", "https://b.example/", in, out}, 2, "twice"},
      {{"--site"}, 2, "needs a value"},
      {{"--colour", "red", in, out}, 2, "unknown option"},
  };
  // Taken after all inputs exist. The table runs in one folder, so a file left by one row would
  // also fail the rows after it.
  const std::set<std::string> before = Files();
  for (const Case& c : cases) {
    // Neither trace is unique alone: many rows end in the same OUTPUT, and several expect the same
    // message. Together they narrow down the row that failed.
    SCOPED_TRACE(c.args.back());
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    EXPECT_EQ(Files(), before) << "a refusal leaves no file, temporary or not";
  }
  // Kept out of the table because the file exists only when the test does not run as root.
  if (getuid() != 0) {
    EXPECT_EQ(Run({"--picture", P("locked.png"), in, out}), 1);
    EXPECT_NE(err_.str().find("cannot be read"), std::string::npos) << err_.str();
    EXPECT_EQ(Files(), before);
  }
}

// Gives a Linux launcher all four kinds of branding at once and reads them back from the copy. On
// Linux the brand is appended to the executable.
TEST_F(BrandCommand, ABrandedCopyCarriesTheNewArtworkAndStillRuns) {
  const std::string elf = FakeElf();
  dir_.Write("brenvale", elf, 0755);
  // Kept as an image, so that the pixels decoded from the copy can be compared with those drawn.
  // The icon below is 100 x 60 on purpose: its images must still come out square.
  const Image picture = Gradient(500, 380, false);
  dir_.Write("pic.png", Png(picture));
  dir_.Write("icon.png", Png(Gradient(100, 60, true)));
  ASSERT_EQ(
      Run({"--picture", P("pic.png"), "--icon", P("icon.png"), "--site", "https://author.example/",
           "--title", "Author's \xe2\x80\x9cMenu\xe2\x80\x9d", P("brenvale"), P("branded")}),
      0)
      << err_.str();

  const std::string copy = ReadAll(P("branded"));
  // Just the first part is compared, as long as the input; what follows it is the brand.
  EXPECT_EQ(copy.substr(0, elf.size()), elf) << "the executable image stays as it was";
  struct stat st;
  ASSERT_EQ(stat(P("branded").c_str(), &st), 0);
  // The mask drops the file type bits. The mode has to come from INPUT, since without the execute
  // bits the copy could not be started.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  const auto brand = ReadBrandFile(P("branded"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(brand->site, "https://author.example/");
  EXPECT_EQ(brand->title, "Author's \xe2\x80\x9cMenu\xe2\x80\x9d");
  EXPECT_EQ(Str(brand->picture), ReadAll(P("pic.png"))) << "the PNG as the author gave it";
  const auto shown = DecodePng(brand->picture.data(), brand->picture.size());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 500);
  EXPECT_EQ(shown->height, 380);
  // The picture is opaque, so laying it over the window colour must change nothing.
  EXPECT_EQ(OverBackground(*shown).pixels, picture.pixels);
  std::set<int> sizes;
  // Decodes the icon that was made from the PNG and collects the widths in a set, in which equal
  // sizes merge.
  for (const Image& i : DecodeIco(brand->icon.data(), brand->icon.size())) {
    sizes.insert(i.width);
    EXPECT_EQ(i.width, i.height);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48}));
  // The set above cannot show how many images there are: four different sizes, but eight images.
  EXPECT_EQ(DecodeIco(brand->icon.data(), brand->icon.size()).size(), 8u);
  // The list is exact: it also rules out a temporary file and an autorun.inf, which branding an
  // exe does write.
  EXPECT_EQ(Files(), (std::set<std::string>{"brenvale", "pic.png", "icon.png", "branded"}));
}

// Both Linux launchers of a medium (and the exe) in one command, each a branded copy.
TEST_F(BrandCommand, OneCommandBrandsEveryPairItIsGiven) {
  const std::string elf = FakeElf();
  dir_.Write("brenvale", elf, 0755);
  // The second launcher is three bytes longer, so a copy made from the wrong INPUT would fail the
  // comparison below.
  dir_.Write("brenvale-arm64", elf + "arm", 0755);
  fs::create_directories(P("out"));
  ASSERT_EQ(Run({"--site", "https://both.example/", "--title", "Both", P("brenvale"),
                 P("out/brenvale"), P("brenvale-arm64"), P("out/brenvale-arm64")}),
            0)
      << err_.str();
  for (const char* name : {"brenvale", "brenvale-arm64"}) {
    SCOPED_TRACE(name);
    const std::string copy = ReadAll(P(std::string("out/") + name));
    // The prefix is as long as this pair's own INPUT, 3 bytes more for the arm64 one.
    EXPECT_EQ(copy.substr(0, ReadAll(P(name)).size()), ReadAll(P(name)));
    const auto brand = ReadBrandFile(P(std::string("out/") + name));
    ASSERT_TRUE(brand);
    EXPECT_EQ(brand->site, "https://both.example/");
    EXPECT_EQ(brand->title, "Both");
    // The summary has to name each OUTPUT, not just the first or the last one.
    EXPECT_NE(out_.str().find(P(std::string("out/") + name) + " ("), std::string::npos) << out_.str();
  }
}

// A launcher of an earlier release decodes only BMP: it is given the PNG's
// pixels as one, transparent ones over the window colour as a PNG shows them.
TEST_F(BrandCommand, ALauncherThatShowsNoPngGetsTheSamePixelsAsABmp) {
  // At a width of 4, x = 0 and 1 are opaque and x = 2 and 3 transparent, so one row shows both
  // kinds of pixel.
  const std::string png = Png(Gradient(4, 2, true));
  dir_.Write("pic.png", png);
  dir_.Write("new", FakeElf(true), 0755);
  // Differs from the launcher above just by the missing mark, so the mark alone decides the
  // format.
  dir_.Write("old", FakeElf(false), 0755);
  ASSERT_EQ(Run({"--picture", P("pic.png"), P("new"), P("new-branded")}), 0) << err_.str();
  ASSERT_EQ(Run({"--picture", P("pic.png"), P("old"), P("old-branded")}), 0) << err_.str();
  // Run emptied the stream, so this text comes from the second launcher and not from the first.
  EXPECT_NE(out_.str().find("as BMP"), std::string::npos) << out_.str();
  const auto asPng = ReadBrandFile(P("new-branded"));
  const auto asBmp = ReadBrandFile(P("old-branded"));
  ASSERT_TRUE(asPng);
  ASSERT_TRUE(asBmp);
  // A launcher that shows PNG gets the file byte for byte, with its transparency still in it.
  EXPECT_EQ(Str(asPng->picture), png);
  const auto bmp = DecodeBmp(asBmp->picture.data(), asBmp->picture.size());
  const auto decoded = DecodePng(asPng->picture.data(), asPng->picture.size());
  ASSERT_TRUE(bmp);
  ASSERT_TRUE(decoded);
  // The expected pixels come from the PNG in the other copy, so both launchers show the same
  // picture.
  EXPECT_EQ(bmp->pixels, OverBackground(*decoded).pixels);
  const unsigned char* right = &bmp->pixels[3 * 3];  // x = 3: transparent
  // These are the values of the window colour. The pixel was drawn as 191, 0, 77, with 191 from 3
  // * 255 / 4, and none of that may show through where alpha is 0.
  EXPECT_EQ(std::vector<int>(right, right + 3), (std::vector<int>{20, 70, 129}));
  EXPECT_EQ(bmp->pixels[0], 0);  // x = 0: opaque, as drawn
}

// Uses the picture the project ships instead of a drawn one, and compares the bytes, so encoding
// it anew would be noticed even if the pixels stayed equal.
TEST_F(BrandCommand, ABmpIsCarriedAsItIs) {
  dir_.Write("brenvale", FakeElf(), 0755);
  const std::string bmp = ReadAll(std::string(BRENVALE_SOURCE_DIR) + "/resources/background.bmp");
  // ReadAll gives an empty string for a missing file; this stops the test with a clear cause.
  ASSERT_FALSE(bmp.empty());
  dir_.Write("pic.bmp", bmp);
  ASSERT_EQ(Run({"--picture", P("pic.bmp"), P("brenvale"), P("branded")}), 0) << err_.str();
  const auto brand = ReadBrandFile(P("branded"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(Str(brand->picture), bmp);
  // What was not asked for stays empty in the brand instead of being filled with a default.
  EXPECT_TRUE(brand->icon.empty());
  EXPECT_TRUE(brand->site.empty());
}

// Brands a copy and then brands that copy onto itself. INPUT and OUTPUT are one file in the second
// run, so the old brand has to be read before the file is replaced.
TEST_F(BrandCommand, RebrandingReplacesTheTrailerAndKeepsWhatIsNotGiven) {
  const std::string elf = FakeElf();
  // The mode is 0700 here, unlike the 0755 of the other tests, so a mode fixed in the command
  // would not pass.
  dir_.Write("brenvale", elf, 0700);
  dir_.Write("pic.png", Png(Gradient(20, 10, false)));
  ASSERT_EQ(Run({"--picture", P("pic.png"), "--site", "https://one.example/", P("brenvale"),
                 P("branded")}),
            0);
  // Read before the second run, which overwrites the file.
  const auto first = ReadBrandFile(P("branded"));
  ASSERT_TRUE(first);
  // In place, only the site changes.
  ASSERT_EQ(Run({"--site", "https://two.example/", P("branded"), P("branded")}), 0) << err_.str();
  const std::string copy = ReadAll(P("branded"));
  const auto second = ReadBrandFile(P("branded"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->site, "https://two.example/");
  EXPECT_EQ(second->picture, first->picture);
  // The size must be that of the launcher plus one encoded brand. Had the new brand been put
  // behind the old one, the copy would be longer by the old trailer.
  EXPECT_EQ(copy.size(), elf.size() + EncodeBrand(*second).size()) << "no trailer on a trailer";
  struct stat st;
  ASSERT_EQ(stat(P("branded").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A damaged brand is no reason to refuse: the command warns, returns 0 and writes a copy whose new
// brand can be read.
TEST_F(BrandCommand, ADamagedBrandIsWarnedAboutAndOutdone) {
  Brand old;
  old.site = "https://old.example/";
  std::string damaged = FakeElf() + Str(EncodeBrand(old));
  // The index is the length of the plain launcher, so this flips one bit in the first byte of the
  // brand.
  damaged[FakeElf().size()] ^= 0x20;
  dir_.Write("brenvale", damaged, 0755);
  ASSERT_EQ(Run({"--site", "https://new.example/", P("brenvale"), P("branded")}), 0);
  EXPECT_NE(err_.str().find("damaged brand"), std::string::npos);
  const auto brand = ReadBrandFile(P("branded"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(brand->site, "https://new.example/");
}

// On an exe the branding is spread over the resources: picture, site and title go into the brand
// block, the icon into the icon group, and the title also into the version information. The test
// looks at each place in turn.
TEST_F(BrandCommand, AnExeCarriesItsBrandInItsResources) {
  const std::string exe = SmallExe();
  ASSERT_FALSE(exe.empty());
  dir_.Write("brenvale.exe", exe, 0644);
  const Image icon = Gradient(32, 32, true);
  dir_.Write("icon.png", Png(icon));
  const std::string bmp = Bmp24(30, 20);
  dir_.Write("pic.bmp", bmp);
  // The two accented letters take two bytes each in UTF-8. They show that the title is turned into
  // UTF-16 for the version information and not widened byte by byte.
  const std::string title = "Soci\xc3\xa9t\xc3\xa9 Setup";
  ASSERT_EQ(Run({"--picture", P("pic.bmp"), "--icon", P("icon.png"), "--site",
                 "https://author.example/", "--title", title, P("brenvale.exe"), P("out.exe")}),
            0)
      << err_.str();

  // The picture, the site and the title in the brand block, which the exe reads.
  const auto brand = ExeBrand(P("out.exe"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(Str(brand->picture), bmp);
  EXPECT_EQ(brand->site, "https://author.example/");
  EXPECT_EQ(brand->title, title);
  EXPECT_TRUE(brand->icon.empty()) << "the icon lives in the icon group alone";
  const std::string copy = ReadAll(P("out.exe"));
  // Looks for an appended brand as on a Linux launcher; there must be none.
  EXPECT_EQ(ScanBrand(reinterpret_cast<const unsigned char*>(copy.data()), copy.size()).state,
            BrandScan::State::kNone)
      << "nothing appended, so a signature can follow the image";

  // The icon group lists the brand's eight images and nothing is left of the old two.
  const auto res = ResourcesOf(P("out.exe"));
  // The expected group and images are built from the same gradient, with icon ids that start at 1.
  const auto want = pe::IconsFromIco(EncodeIco(icon), 1);
  ASSERT_TRUE(want);
  EXPECT_EQ(res.at({pe::kRtGroupIcon, kIconId}).data, want->group);
  // The new group keeps the language that SmallExe gave the old one.
  EXPECT_EQ(res.at({pe::kRtGroupIcon, kIconId}).language, 0x409);
  std::size_t icons = 0;
  for (const auto& [key, r] : res) {
    if (key.first != pe::kRtIcon) continue;
    ++icons;
    // These bounds guard the index two lines on: id 1 is images[0] and id 8 is images[7].
    ASSERT_GE(key.second, 1);
    ASSERT_LE(key.second, 8);
    EXPECT_EQ(r.data, want->images[key.second - 1]);
  }
  // The ids are different keys within 1 to 8, so a count of eight means that none is missing and
  // that the two old icons were replaced.
  EXPECT_EQ(icons, 8u);
  // The title is the product's name and description; the rest stays.
  const auto version = test::handmade::Blocks(res.at({pe::kRtVersion, 1}).data);
  // The table's name is made of the language 0409 and the code page 04B0, which is Unicode.
  const std::u16string table = u"VS_VERSION_INFO/StringFileInfo/040904B0/";
  const auto title16 = test::handmade::Utf16z(u"Soci\u00e9t\u00e9 Setup");
  EXPECT_EQ(version.at(table + u"ProductName"), title16);
  EXPECT_EQ(version.at(table + u"FileDescription"), title16);
  // The version number is no part of the brand and must survive the change of its neighbours,
  // although the block's length changes with the title.
  EXPECT_EQ(version.at(table + u"ProductVersion"), test::handmade::Utf16z(u"1.2"));
  // The picture that was built in stays in the exe; the one from the brand is carried next to it.
  EXPECT_EQ(Str(res.at({2, kBackgroundId}).data), "the built-in picture");
  // Without autorun.inf one names the exe's icon for the medium.
  EXPECT_EQ(ReadAll(P("autorun.inf")), "[autorun]\r\nopen=out.exe\r\nicon=out.exe,0\r\n");
}

// Reads a little-endian number; the caller makes sure that four bytes follow. The top byte is cast
// before the shift because a value of 0x80 or more, moved up by 24 bits, does not fit a signed
// int.
std::uint32_t U32At(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// An ICO of the images `EncodeIco` makes of a gradient, the first `dibs` of
// them, and then `pngs` 256 x 256 images stored as PNG, as icon editors add
// the one that Windows shows large.
std::string IcoWith(std::size_t dibs, std::size_t pngs) {
  // A source of valid bitmap images: they are cut out of this icon and put together anew. It has
  // eight, so dibs may be 8 at most.
  const std::vector<unsigned char> made = EncodeIco(Gradient(48, 48, true));
  std::vector<std::string> images;
  std::vector<int> sides;
  for (std::size_t i = 0; i < dibs; ++i) {
    // The directory entry of image i, after the 6-byte header. Its first byte is the width, the
    // size is at +8 and the offset of the data at +12.
    const std::size_t e = 6 + 16 * i;
    images.emplace_back(made.begin() + U32At(made, e + 12),
                        made.begin() + U32At(made, e + 12) + U32At(made, e + 8));
    sides.push_back(made[e]);
  }
  for (std::size_t i = 0; i < pngs; ++i) {
    images.push_back(Png(Gradient(256, 256, true)));
    sides.push_back(0);  // 256
  }
  // The count is written as a single byte with a zero behind it, enough for the few images used
  // here.
  std::string ico = {0, 0, 1, 0, static_cast<char>(images.size()), 0};
  // The data begins behind the header and one 16-byte entry for each image: with six images at 6 +
  // 96 = 102.
  std::size_t offset = 6 + 16 * images.size();
  const auto put32 = [&ico](std::size_t v) {
    for (int k = 0; k < 4; ++k) ico += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  for (std::size_t i = 0; i < images.size(); ++i) {
    // The first half of an entry: width, height, no palette, a reserved zero, 1 plane and 32 bits
    // per pixel. The size and the offset complete its 16 bytes.
    ico += {static_cast<char>(sides[i]), static_cast<char>(sides[i]), 0, 0, 1, 0, 32, 0};
    put32(images[i].size());
    put32(offset);
    // The next image begins where this one ends. This holds because the data is appended below in
    // the order of the entries.
    offset += images[i].size();
  }
  for (const std::string& image : images) ico += image;
  return ico;
}

// Icon images carry no resolution (as the built-in icon's and as icon tools
// expect; 72 dpi there drew a warning for each image), and the summary counts
// the images the copy then carries, a PNG-compressed one among them too,
// which Windows draws and the Linux launcher does not.
TEST_F(BrandCommand, TheIconsImagesAreCountedAsTheExeCarriesThem) {
  const std::vector<unsigned char> ico = EncodeIco(Gradient(40, 30, true));
  ASSERT_EQ(ico[4], 8);
  // Follows each directory entry to its image. The check for 40 makes sure that the offset was
  // read correctly before the resolution fields at +24 and +28 are judged.
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint32_t dib = U32At(ico, 6 + 16 * i + 12);
    ASSERT_EQ(U32At(ico, dib), 40u) << "a BITMAPINFOHEADER";
    EXPECT_EQ(U32At(ico, dib + 24), 0u) << "image " << i << ": XPelsPerMeter";
    EXPECT_EQ(U32At(ico, dib + 28), 0u) << "image " << i << ": YPelsPerMeter";
  }

  const std::string exe = SmallExe();
  ASSERT_FALSE(exe.empty());
  dir_.Write("brenvale.exe", exe, 0644);
  // carried is the number of images expected in the exe, said the part of the summary that reports
  // it. A single PNG is turned into eight images, while an ICO keeps the ones it has.
  const struct {
    const char* name;
    std::string file, bytes;
    std::size_t carried;
    std::string said;
  } cases[] = {
      {"a PNG", "icon.png", Png(Gradient(40, 30, true)), 8, "(icon of 8 images from 40 x 30 PNG)"},
      {"an ICO of bitmaps", "plain.ico", IcoWith(5, 0), 5, "(icon of 5 images)"},
      {"an ICO with a PNG-compressed image", "six.ico", IcoWith(5, 1), 6, "(icon of 6 images)"},
      {"an ICO of one image", "one.ico", IcoWith(1, 0), 1, "(icon of 1 image)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write(c.file, c.bytes);
    // INPUT is the unbranded exe in all cases and OUTPUT is overwritten, so no icon of an earlier
    // case can add to the count.
    ASSERT_EQ(Run({"--icon", P(c.file), P("brenvale.exe"), P("out.exe")}), 0) << err_.str();
    EXPECT_NE(out_.str().find(c.said), std::string::npos) << out_.str();
    // What the exe carries: its group's members, each an RT_ICON of its own.
    const auto res = ResourcesOf(P("out.exe"));
    const auto& group = res.at({pe::kRtGroupIcon, kIconId}).data;
    ASSERT_GE(group.size(), 6u);
    EXPECT_EQ(group[4] | (group[5] << 8), static_cast<int>(c.carried));
    // Equal ids merge in the set, so its size matches the count only if the members have ids of
    // their own.
    const std::set<std::uint16_t> ids = pe::IconIdsOfGroup(group);
    EXPECT_EQ(ids.size(), c.carried);
    std::size_t icons = 0;
    // Adds 1 for an icon resource that the group also lists. With the two checks before it, this
    // shows that no member points to an image that is missing.
    for (const auto& [key, r] : res) icons += key.first == pe::kRtIcon && ids.count(key.second);
    EXPECT_EQ(icons, c.carried);
  }
  // The Linux launcher carries the whole file and draws what it decodes.
  dir_.Write("brenvale", FakeElf(), 0755);
  ASSERT_EQ(Run({"--icon", P("six.ico"), P("brenvale"), P("branded")}), 0) << err_.str();
  EXPECT_NE(out_.str().find("(icon of 6 images of which the launcher draws 5)"), std::string::npos)
      << out_.str();
  const auto brand = ReadBrandFile(P("branded"));
  ASSERT_TRUE(brand);
  // The PNG-compressed image is kept in the file although DecodeIco, as the next check shows,
  // returns just the five bitmaps.
  EXPECT_EQ(Str(brand->icon), IcoWith(5, 1));
  EXPECT_EQ(DecodeIco(brand->icon.data(), brand->icon.size()).size(), 5u);
}

// The exe is branded onto itself twice, the second time with the site only. Picture and title must
// then come from the brand block, and the icon from the resources.
TEST_F(BrandCommand, RebrandingAnExeKeepsWhatIsNotGiven) {
  dir_.Write("brenvale.exe", SmallExe(), 0644);
  dir_.Write("icon.png", Png(Gradient(24, 24, true)));
  dir_.Write("pic.bmp", Bmp24(8, 8));
  ASSERT_EQ(Run({"--picture", P("pic.bmp"), "--icon", P("icon.png"), "--title", "First",
                 P("brenvale.exe"), P("brenvale.exe")}),
            0)
      << err_.str();
  const auto first = ResourcesOf(P("brenvale.exe"));
  ASSERT_EQ(Run({"--site", "https://two.example/", P("brenvale.exe"), P("brenvale.exe")}), 0)
      << err_.str();
  const auto brand = ExeBrand(P("brenvale.exe"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(Str(brand->picture), Bmp24(8, 8));
  EXPECT_EQ(brand->title, "First");
  EXPECT_EQ(brand->site, "https://two.example/");
  auto second = ResourcesOf(P("brenvale.exe"));
  // The complete resource is compared, with its language, not just its data.
  EXPECT_EQ(second.at({pe::kRtGroupIcon, kIconId}), first.at({pe::kRtGroupIcon, kIconId}));
  // The first run wrote the title "First" into the version information; a run without a title must
  // not touch it.
  EXPECT_EQ(second.at({pe::kRtVersion, 1}), first.at({pe::kRtVersion, 1}));
  // An intact brand that is read and written again gives no warning.
  EXPECT_TRUE(err_.str().empty()) << err_.str();
}

TEST_F(BrandCommand, AnExeBrandedByAnEarlierReleaseLosesItsTrailerNotItsBrand) {
  // The earlier command appended the brand to the exe, where Windows never read it.
  Brand old;
  old.icon = EncodeIco(Gradient(16, 16, true));
  old.site = "https://old.example/";
  // Two bytes are no picture that could be decoded. The old one has to be carried over as it is,
  // without being checked as a new one would be.
  old.picture = {'B', 'M'};
  dir_.Write("brenvale.exe", SmallExe() + Str(EncodeBrand(old)), 0644);
  ASSERT_EQ(Run({"--title", "New", P("brenvale.exe"), P("out.exe")}), 0) << err_.str();
  const std::string copy = ReadAll(P("out.exe"));
  // The trailer must be gone, not merely copied into the resources.
  EXPECT_EQ(ScanBrand(reinterpret_cast<const unsigned char*>(copy.data()), copy.size()).state,
            BrandScan::State::kNone);
  const auto brand = ExeBrand(P("out.exe"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(brand->site, "https://old.example/");
  EXPECT_EQ(brand->picture, old.picture);
  EXPECT_EQ(brand->title, "New");
  const auto want = pe::IconsFromIco(old.icon, 1);
  ASSERT_TRUE(want);
  // The icon was given in no option: it comes out of the old trailer and has to end up in the icon
  // group, where Windows looks for it.
  EXPECT_EQ(ResourcesOf(P("out.exe")).at({pe::kRtGroupIcon, kIconId}).data, want->group);
}

TEST_F(BrandCommand, AnExesDamagedBrandOrSignatureIsWarnedAbout) {
  // A brand block whose bytes were changed, and a certificate table at the end.
  std::string exe = SmallExe();
  {
    // Adds a brand block to the plain exe by the same reader and writer that the helpers use, so
    // just the one changed byte is wrong with it.
    std::string error;
    auto res = pe::ReadResources({exe.begin(), exe.end()}, error);
    ASSERT_TRUE(res);
    Brand b;
    b.site = "https://old.example/";
    pe::Resource block;
    block.type = pe::ResourceKey::Id(pe::kRtRcData), block.name = pe::ResourceKey::Id(kBrandId);
    block.data = EncodeBrand(b);
    // Flips one bit after encoding, so the block no longer matches what EncodeBrand made.
    block.data[3] ^= 0x10;
    res->push_back(block);
    auto bytes = pe::WriteResources({exe.begin(), exe.end()}, *res, error);
    ASSERT_TRUE(bytes) << error;
    exe = Str(*bytes);
  }
  // The certificate data will begin at the present end of the file. Its directory entry holds this
  // file offset, unlike the other entries, which hold addresses in the loaded image.
  const std::size_t at = exe.size();
  exe += std::string(16, '\x5a');
  test::handmade::Bytes b(exe.begin(), exe.end());
  // Directory entries are 8 bytes long and the certificate table is number 4, hence 8 * 4. The
  // offset goes in first, the length of 16 four bytes later.
  test::handmade::Put32(b, test::handmade::Directories(false) + 8 * 4,
                        static_cast<std::uint32_t>(at));
  test::handmade::Put32(b, test::handmade::Directories(false) + 8 * 4 + 4, 16);
  dir_.Write("brenvale.exe", Str(b), 0644);
  ASSERT_EQ(Run({"--title", "Fresh", P("brenvale.exe"), P("out.exe")}), 0) << err_.str();
  EXPECT_NE(err_.str().find("damaged brand"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("was signed"), std::string::npos) << err_.str();
  const auto brand = ExeBrand(P("out.exe"));
  ASSERT_TRUE(brand);
  EXPECT_EQ(brand->title, "Fresh");
  EXPECT_TRUE(brand->site.empty()) << "nothing of a damaged brand is kept";
  // The sixteen bytes that stood for the signature must not be carried along, because a signature
  // does not fit an image that was changed.
  EXPECT_EQ(ReadAll(P("out.exe")).find(std::string(16, '\x5a')), std::string::npos);
}

// An OUTPUT that is a pipe or a device node is refused before anything is
// read, and stays what it was: a rename would have put a file in its place
// (as root, over /dev/null).
TEST_F(BrandCommand, AnOutputThatIsNoFileIsLeftAsItIs) {
  dir_.Write("brenvale", FakeElf(), 0755);
  for (const test::NotAFile& c : test::NotAFileCases()) {
    SCOPED_TRACE(c.name);
    const std::string node = P("node");
    // Some kinds of node cannot be made everywhere, a device node without the needed rights for
    // instance; such a case is passed over.
    if (!c.make(node)) continue;
    const auto before = test::NodeOf(node);
    ASSERT_NE(before.first, 0u);
    // Listed after the node was made, so the node itself belongs to the expected files.
    const std::set<std::string> files = Files();
    EXPECT_EQ(Run({"--site", "https://a.example/", P("brenvale"), node}), 2);
    EXPECT_NE(err_.str().find(node + ": " + c.kind + ", not a file"), std::string::npos)
        << err_.str();
    // Compares the node's identity, which would change if a file had been renamed over it, even
    // though the name would still be there.
    EXPECT_EQ(test::NodeOf(node), before);
    EXPECT_EQ(Files(), files) << "no temporary file left";
    // The cases share one path, so it has to be free for the next one.
    fs::remove(node);
  }
  EXPECT_EQ(Run({"--site", "https://a.example/", P("brenvale"), ""}), 2);
  EXPECT_NE(err_.str().find("OUTPUT is empty"), std::string::npos) << err_.str();
}

// Giving an exe a new icon also sets the icon line of the autorun.inf beside it. The cases check
// that just this line changes, or is added, in files of different form.
TEST(BrandAutorun, AnExesIconPointsAutorunAtTheExe) {
  test::TempFolder dir;
  dir.Write("brenvale.exe", SmallExe(), 0644);
  dir.Write("icon.ico", Str(EncodeIco(Gradient(16, 16, true))));
  struct Case {
    std::string before, after;
  };
  // In the second case the last line has no end. It gets CRLF before the new line is added,
  // although the line above it ends in LF.
  const Case cases[] = {
      // An icon written beside the exe by an earlier release gives way to the exe's own.
      {"[autorun]\r\nopen=brenvale.exe\r\nicon=brenvale.ico\r\nlabel=My disc\r\n"
       "[Content]\r\nicon=kept\r\n",
       "[autorun]\r\nopen=brenvale.exe\r\nicon=brenvale.exe,0\r\nlabel=My disc\r\n"
       "[Content]\r\nicon=kept\r\n"},
      {"[autorun]\nopen=brenvale.exe", "[autorun]\nopen=brenvale.exe\r\nicon=brenvale.exe,0\r\n"},
      // The header as Windows' profile functions read it: the one section is edited.
      {"[ AutoRun ]\r\nopen=brenvale.exe\r\nICON=old.ico\r\n\r\n[Content]\r\nicon=kept\r\n",
       "[ AutoRun ]\r\nopen=brenvale.exe\r\nicon=brenvale.exe,0\r\n\r\n[Content]\r\nicon=kept\r\n"},
      {"[AUTORUN]\r\nlabel=Disc\r\n[other]\r\n",
       "[AUTORUN]\r\nlabel=Disc\r\nicon=brenvale.exe,0\r\n[other]\r\n"},
  };
  for (const Case& c : cases) {
    // Written anew for each case, while the exe is branded onto itself and so already has the icon
    // from the second pass on.
    dir.Write("autorun.inf", c.before);
    std::ostringstream out, err;
    ASSERT_EQ(RunBrandCommand({"--icon", dir.path() + "icon.ico", dir.path() + "brenvale.exe",
                               dir.path() + "brenvale.exe"},
                              out, err),
              0)
        << err.str();
    EXPECT_EQ(ReadAll(dir.path() + "autorun.inf"), c.after);
  }
  // The icon lives in the exe, so no separate icon file may appear beside it.
  EXPECT_FALSE(fs::exists(dir.path() + "brenvale.ico"));
}

}  // namespace
}  // namespace brenvale

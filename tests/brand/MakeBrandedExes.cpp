// Makes the branded copies of a built brenvale.exe that the Windows tests
// start under Wine: one branded by the real brand command, as an author
// brands it, and copies of it whose brand resource is damaged in each way the
// Linux launcher's tests damage its trailer.
//   brenvale_branded_exes BRENVALE_EXE OUTPUT_FOLDER
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "brand/Artwork.h"
#include "brand/Brand.h"
#include "brand/BrandCommand.h"
#include "brand/PeResources.h"
#include "brand/ResourceIds.h"
#include "picture/BadArtwork.h"
#include "picture/Picture.h"
#include "picture/PngKinds.h"
#include "png/Png.h"
#include "win32/BrandedExes.h"

namespace {

namespace fs = std::filesystem;
using namespace brenvale;
namespace b = brenvale::test::branded;

using Bytes = std::vector<unsigned char>;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Image Picture() {
  Image img;
  img.width = b::kWidth, img.height = b::kHeight, img.depth = 3;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const unsigned c = b::PictureAt(x, y);
      img.pixels.insert(img.pixels.end(),
                        {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                         static_cast<unsigned char>(c)});
    }
  }
  return img;
}

// The picture with AlphaAt's alpha, as an 8-bit RGBA PNG.
std::string PicturePng() {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = b::kWidth, png.height = b::kHeight, png.format = PNG_FORMAT_RGBA;
  const Image rgb = Picture();
  Bytes rgba;
  for (int i = 0; i < b::kWidth * b::kHeight; ++i) {
    rgba.insert(rgba.end(), rgb.pixels.begin() + 3 * i, rgb.pixels.begin() + 3 * i + 3);
    rgba.push_back(static_cast<unsigned char>(b::AlphaAt(i % b::kWidth, i / b::kWidth)));
  }
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error("cannot write the picture as PNG");
  }
  out.resize(size);
  return out;
}

// Every kind of PNG, with what the Linux launcher shows of it.
void WritePictures(const fs::path& dir) {
  fs::create_directories(dir / b::kPictures);
  std::ofstream list(dir / b::kPictureList);
  for (const test::PngKind& k : test::kPngKinds) {
    const std::string png = test::WritePng(k);
    WriteAll(dir / b::kPictures / (std::string(k.name) + ".png"), Bytes(png.begin(), png.end()));
    auto rgba = DecodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size());
    if (!rgba) throw std::runtime_error(std::string("the PNG kind does not decode: ") + k.name);
    WriteAll(dir / b::kPictures / (std::string(k.name) + ".rgb"),
             OverBackground(std::move(*rgba)).pixels);
    list << k.name << "\n";
  }
}

// `png` with a byte of its pixel data changed: its checksum no longer holds.
std::string DamagedPixels(std::string png) {
  const std::size_t idat = png.find("IDAT");
  if (idat == std::string::npos || idat + 100 >= png.size()) {
    throw std::runtime_error("the picture PNG has no pixel data to damage");
  }
  png[idat + 100] ^= 0x01;
  return png;
}

Image SolidIcon() {
  Image img;
  img.width = img.height = 48, img.depth = 4;
  for (int i = 0; i < 48 * 48; ++i) {
    img.pixels.insert(img.pixels.end(), {b::kIcon[0], b::kIcon[1], b::kIcon[2], 255});
  }
  return img;
}

constexpr std::uint16_t kRtRcdata = 10;

bool IsBrand(const pe::Resource& r) {
  return r.type.name.empty() && r.type.id == kRtRcdata && r.name.name.empty() &&
         r.name.id == kBrandId;
}

// `exe` with its brand resource's bytes replaced by `block`.
Bytes WithBlock(const Bytes& exe, const Bytes& block) {
  std::string error;
  auto res = pe::ReadResources(exe, error);
  if (!res) throw std::runtime_error("branded exe unreadable: " + error);
  bool found = false;
  for (pe::Resource& r : *res) {
    if (IsBrand(r)) r.data = block, found = true;
  }
  if (!found) throw std::runtime_error("the branded exe has no brand resource");
  auto out = pe::WriteResources(exe, *res, error);
  if (!out) throw std::runtime_error("cannot rewrite the branded exe: " + error);
  return *out;
}

int Make(const fs::path& input, const fs::path& dir) {
  fs::create_directories(dir);
  const unsigned char black[3] = {0, 0, 0};
  const Bytes picture = EncodeBmp24(Picture(), black);
  WriteAll(dir / "picture.bmp", picture);
  WriteAll(dir / b::kIconFile, EncodeIco(SolidIcon()));
  const fs::path branded = dir / b::kBranded;
  std::ostringstream out, err;
  const int rc = RunBrandCommand(
      {"--picture", (dir / "picture.bmp").string(), "--icon", (dir / b::kIconFile).string(),
       "--site", b::kSite, "--title", b::kTitleUtf8, input.string(), branded.string()},
      out, err);
  std::cout << out.str();
  if (rc != 0) {
    std::cerr << err.str();
    return 1;
  }
  // The same brand with the picture as a PNG: the exe decodes it at start.
  const std::string png = PicturePng();
  WriteAll(dir / "picture.png", Bytes(png.begin(), png.end()));
  out.str("");
  if (RunBrandCommand({"--picture", (dir / "picture.png").string(), branded.string(),
                       (dir / b::kBrandedPng).string()},
                      out, err) != 0) {
    std::cerr << err.str();
    return 1;
  }
  std::cout << out.str();
  // The exe shows PNG pictures, so the command carried the file as it is.
  std::string error;
  const auto pngRes = pe::ReadResources(ReadAll(dir / b::kBrandedPng), error);
  if (!pngRes) throw std::runtime_error("the PNG-branded exe is unreadable: " + error);
  bool carried = false;
  for (const pe::Resource& r : *pngRes) {
    const auto brand = IsBrand(r) ? ReadBrandBlock(r.data.data(), r.data.size()) : std::nullopt;
    carried = carried || (brand && brand->picture == Bytes(png.begin(), png.end()));
  }
  if (!carried) throw std::runtime_error("the PNG-branded exe does not carry the PNG as given");
  WritePictures(dir);

  // The damaged copies: the block as branded, changed as a disk or a hand may change it.
  const Bytes exe = ReadAll(branded);
  const auto res = pe::ReadResources(exe, error);
  if (!res) throw std::runtime_error("the branded exe is unreadable: " + error);
  Bytes block;
  for (const pe::Resource& r : *res) {
    if (IsBrand(r)) block = r.data;
  }
  if (block.size() < 5000) throw std::runtime_error("the brand resource is too small");
  Bytes pictureByte = block, footerByte = block;
  pictureByte[4000] ^= 0x01;
  footerByte[footerByte.size() - 20] ^= 0x01;
  Brand noBitmap;
  noBitmap.picture.assign(picture.size(), 'x');
  noBitmap.site = b::kSite;
  // A PNG whose block is sound but whose pixels do not decode, as a hand may leave it.
  Brand badPng;
  const std::string badPixels = DamagedPixels(png);
  badPng.picture.assign(badPixels.begin(), badPixels.end());
  badPng.site = b::kSite;
  // PNG files that would cost the exe's decoder minutes, in sound blocks.
  const Bytes rows = test::RgbRows(100, 100);
  const Bytes bombs[] = {
      test::PngFile(100, 100, test::Zlib(rows), test::CompressedChunks("zTXt", 999, 8 << 20)),
      test::PngFile(100, 100, test::Zlib(rows, 64u << 20))};
  static_assert(std::size(bombs) == std::size(b::kBombs));
  Brand bomb[2];
  for (std::size_t i = 0; i < std::size(bombs); ++i) {
    WriteAll(dir / b::kPictures / (std::string(b::kBombs[i]) + ".png"), bombs[i]);
    bomb[i].picture = bombs[i];
    bomb[i].site = b::kSite;
  }
  const Bytes damaged[] = {pictureByte,           footerByte, Bytes(block.begin() + 1000, block.end()),
                           EncodeBrand(noBitmap), EncodeBrand(badPng), EncodeBrand(bomb[0]),
                           EncodeBrand(bomb[1])};
  static_assert(std::size(damaged) == std::size(b::kDamaged));
  for (std::size_t i = 0; i < std::size(b::kDamaged); ++i) {
    WriteAll(dir / b::kDamaged[i], WithBlock(exe, damaged[i]));
  }

  const fs::path recorder = dir / b::kRecorder;
  std::ofstream(recorder) << "#!/bin/sh\n"
                             "printf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                             "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n";
  chmod(recorder.c_str(), 0755);
  std::cout << "branded copies of " << input.string() << " in " << dir.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: brenvale_branded_exes BRENVALE_EXE OUTPUT_FOLDER\n";
    return 2;
  }
  try {
    return Make(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "brenvale_branded_exes: " << e.what() << "\n";
    return 1;
  }
}

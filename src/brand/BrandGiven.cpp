// Reading the picture and the icon the options name, and checking the site
// and the title.
#include "brand/BrandGiven.h"

#include <optional>

#include "brand/Artwork.h"
#include "brand/Brand.h"
#include "brand/BrandSniff.h"
#include "menu/Look.h"
#include "picture/Bitmap.h"
#include "picture/Picture.h"
#include "png/Png.h"
#include "text/Bytes.h"

namespace brenvale::brand {
namespace {

// The picture as given, checked by decoding it as the launchers will.
struct Picture {
  std::vector<unsigned char> bytes;  // the file's own: a PNG stays a PNG
  std::optional<Image> png;          // a PNG's pixels, for a launcher that shows only BMP
};

Picture LoadPicture(const std::string& path, std::string& summary) {
  Picture p;
  p.bytes = ReadWhole(path, kMaxBrandPicture);
  const std::vector<unsigned char>& b = p.bytes;
  int w = 0, h = 0;
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') {
    // The depths the usage names: 8 or 24 bits, no alpha.
    std::string why;
    const auto img = DecodeBmp(b.data(), b.size(), &why, false);
    if (!img) throw Refusal{path + ": " + why};
    w = img->width, h = img->height;
  } else if (IsPngPicture(b.data(), b.size())) {
    std::string why;
    p.png = DecodePng(b.data(), b.size(), &why);
    if (!p.png) throw Refusal{path + ": " + why};
    w = p.png->width, h = p.png->height;
  } else {
    throw Refusal{path + ": not a BMP or PNG picture"};
  }
  summary += "picture " + std::to_string(w) + " x " + std::to_string(h) + ", ";
  return p;
}

std::string Images(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " image" : " images");
}

// `drawnHere`: the copy is the Linux launcher, which draws its window's icon
// itself; Windows draws an exe's icon whatever its images are.
std::vector<unsigned char> LoadIcon(const std::string& path, bool drawnHere, std::string& summary) {
  std::vector<unsigned char> b = ReadWhole(path, kMaxBrandIcon);
  int w = 0, h = 0;
  if (b.size() >= 4 && U16(&b[0]) == 0 && U16(&b[2]) == 1) {
    std::string why;
    const std::size_t drawn = DecodeIco(b.data(), b.size(), &why).size();
    if (drawn == 0) throw Refusal{path + ": " + why};
    // The copy carries every image of the file (an exe's icon group, or the
    // whole file in the brand), also those that the Linux launcher cannot
    // draw, such as the PNG-compressed 256 x 256 one that Windows shows large.
    const std::size_t carried = ReadIcoDirectory(b.data(), b.size())->size();
    summary += "icon of " + Images(carried);
    if (drawnHere && drawn < carried) {
      summary += " of which the launcher draws " + std::to_string(drawn);
    }
    summary += ", ";
    return b;
  }
  if (PngSize(b, w, h)) {
    std::string error;
    auto img = DecodePng(b.data(), b.size(), &error);
    if (!img) throw Refusal{path + ": " + error};
    std::vector<unsigned char> ico = EncodeIco(*img);
    summary += "icon of " + Images(ReadIcoDirectory(ico.data(), ico.size())->size()) + " from " +
               std::to_string(w) + " x " + std::to_string(h) + " PNG, ";
    return ico;
  }
  throw Refusal{path + ": not an ICO or PNG icon"};
}

// The picture for the launcher `exe`: as given, or as BMP for one that shows no PNG.
std::vector<unsigned char> PictureFor(const std::vector<unsigned char>& exe,
                                      const std::string& path, std::string& summary) {
  Picture picture = LoadPicture(path, summary);
  if (picture.png && !ShowsPng(exe)) {
    // A launcher of an earlier release would show its built-in picture
    // instead: it gets the pixels as the BMP it decodes, at 3 bytes a pixel.
    picture.bytes = EncodeBmp24(*picture.png, kPictureBackground);
    summary += "as BMP for a launcher that shows no PNG, ";
  }
  return std::move(picture.bytes);
}

}  // namespace

Given ReadGiven(const Options& o, const std::vector<unsigned char>& exe, std::string& summary) {
  Given given;
  if (o.picturePath) given.picture = PictureFor(exe, *o.picturePath, summary);
  if (o.iconPath) given.icon = LoadIcon(*o.iconPath, KindOf(exe) == ExeKind::kElf, summary);
  if (o.site) {
    if (!IsWebAddress(*o.site)) {
      throw Refusal{"--site " + *o.site +
                    ": not an http:// or https:// address of printable "
                    "characters without blanks, at most 2047 long"};
    }
    given.site = *o.site;
    summary += "site " + *o.site + ", ";
  }
  if (o.title) {
    if (!IsBrandTitle(*o.title)) {
      throw Refusal{"--title: not a title of 1 to " + std::to_string(kMaxBrandTitle) +
                    " characters of UTF-8 text without control characters"};
    }
    given.title = *o.title;
    summary += "title \"" + *o.title + "\", ";
  }
  return given;
}

}  // namespace brenvale::brand

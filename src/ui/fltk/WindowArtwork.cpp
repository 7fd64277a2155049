// The window's artwork from a brand, piece by piece over the built-in one.
#include "ui/fltk/WindowArtwork.h"

#include <exception>

#include "menu/Geometry.h"
#include "picture/Picture.h"
#include "png/Png.h"
#include "ui/fltk/Resources.h"

namespace brenvale {
namespace {

// A plain picture of the window's size if the built-in one could not be decoded.
Image PlainPicture() {
  Image img;
  img.width = geometry::kWindowWidth;
  img.height = geometry::kWindowHeight;
  img.pixels.assign(static_cast<std::size_t>(img.width) * img.height * 3, 0);
  for (std::size_t i = 0; i < img.pixels.size(); i += 3) {
    img.pixels[i] = 20, img.pixels[i + 1] = 70, img.pixels[i + 2] = 129;
  }
  return img;
}

Image BuiltInPicture() {
  const std::vector<unsigned char> bytes = resources::Unpack(resources::kBackground);
  auto bmp = DecodeBmp(bytes.data(), bytes.size());
  return bmp ? std::move(*bmp) : PlainPicture();
}

// The brand's own picture, or nothing when it does not decode; the window
// never fails over its brand, not even short of memory.
std::optional<Image> BrandPicture(const std::vector<unsigned char>& b) noexcept {
  try {
    // A PNG as the author gave it, else a BMP (as an earlier release stored
    // every picture); either falls back to the built-in one if it is damaged.
    if (IsPngPicture(b.data(), b.size())) {
      if (auto png = DecodePng(b.data(), b.size())) return OverBackground(std::move(*png), kPictureBackground);
      return std::nullopt;
    }
    return DecodeBmp(b.data(), b.size());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<Image> BrandIcons(const std::vector<unsigned char>& b) noexcept {
  try {
    return DecodeIco(b.data(), b.size());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

Artwork BuiltInArtwork(const std::string& site) {
  return ArtworkOf(nullptr, site);
}

Artwork ArtworkOf(const Brand* brand, const std::string& site) {
  Artwork art;
  std::optional<Image> picture;
  if (brand != nullptr && !brand->picture.empty()) picture = BrandPicture(brand->picture);
  art.picture = picture ? std::move(*picture) : BuiltInPicture();
  if (brand != nullptr && !brand->icon.empty()) art.icons = BrandIcons(brand->icon);
  if (art.icons.empty()) {
    const std::vector<unsigned char> bytes = resources::Unpack(resources::kIcon);
    art.icons = DecodeIco(bytes.data(), bytes.size());
  }
  art.site = brand != nullptr && !brand->site.empty() ? brand->site : site;
  if (brand != nullptr && !brand->title.empty()) art.title = brand->title;
  return art;
}

}  // namespace brenvale

// The BMP and ICO decoders: a device-independent bitmap's header checked, its
// parts found whole within its bytes, then its rows turned into RGB(A) top
// row first, every refusal said as a sentence the brand command can print.
#include "picture/Bitmap.h"

#include <cstdint>
#include <cstring>

#include "picture/BitmapFields.h"

namespace brenvale {
namespace {

// What a device-independent bitmap's info header says, checked in the order
// the refusals are given: what it is first, how large it is last.
struct DibHeader {
  std::uint32_t headerSize = 0;
  std::int32_t width = 0;
  std::int64_t height = 0;  // of the picture, without an icon's mask; positive
  bool bottomUp = true;
  unsigned bpp = 0;
  std::uint32_t colours = 0;
};

std::optional<DibHeader> ReadDibHeader(const unsigned char* d, std::size_t size, bool icon,
                                       bool alpha, std::string& why) {
  const int maxSide = icon ? kMaxIconSide : kMaxPictureSide;
  using Info = BitmapInfoHeader;
  if (size < Info::kSize || Get(d, Info::Size) < Info::kSize) {
    why = "damaged BMP (short header)";
    return std::nullopt;
  }
  DibHeader h;
  h.headerSize = Get(d, Info::Size);
  h.width = static_cast<std::int32_t>(Get(d, Info::Width));
  h.height = static_cast<std::int32_t>(Get(d, Info::Height));
  h.bpp = Get(d, Info::BitCount);
  if (h.bpp != 8 && h.bpp != 24 && !(alpha && h.bpp == 32)) {
    why = "BMP with " + std::to_string(h.bpp) + " bits per pixel; only 8" +
          (alpha ? ", 24 or 32" : " or 24") + " are taken";
    return std::nullopt;
  }
  if (Get(d, Info::Compression) != 0) {
    why = "compressed BMP; only uncompressed is taken";
    return std::nullopt;
  }
  if (icon) h.height /= 2;
  h.bottomUp = h.height > 0;
  if (h.height < 0) h.height = -h.height;
  if (h.width <= 0 || h.height <= 0 || h.width > maxSide || h.height > maxSide) {
    why = "BMP of " + std::to_string(h.width) + " x " + std::to_string(h.height) +
          " pixels; at most " + std::to_string(maxSide) + " on each side";
    return std::nullopt;
  }
  h.colours = Get(d, Info::ColoursUsed);
  if (h.bpp == 8 && (h.colours == 0 || h.colours > 256)) h.colours = 256;
  if (h.bpp != 8) h.colours = 0;
  return h;
}

constexpr const char kCutShort[] = "damaged BMP (pixels or colour table cut short)";

// Where a bitmap's parts begin in its bytes, each found whole within them.
struct DibLayout {
  std::size_t table = 0;   // the colour table
  std::size_t pixels = 0;  // the first stored row
  std::size_t stride = 0;  // bytes a stored row, padded to four
  std::size_t mask = 0;    // an icon's AND mask, after the pixels
  std::size_t maskStride = 0;
};

// `pixelOffset` 0: the pixels follow the colour table.
std::optional<DibLayout> LayOut(const DibHeader& h, std::size_t size, std::size_t pixelOffset,
                                bool icon) {
  DibLayout at;
  at.table = h.headerSize;
  if (at.table > size) return std::nullopt;
  const std::size_t tableEnd = at.table + std::size_t{h.colours} * 4;
  at.pixels = pixelOffset == 0 ? tableEnd : pixelOffset;
  const auto height = static_cast<std::size_t>(h.height);
  at.stride = ((static_cast<std::size_t>(h.width) * h.bpp + 31) / 32) * 4;
  at.maskStride = ((static_cast<std::size_t>(h.width) + 31) / 32) * 4;
  at.mask = at.pixels + at.stride * height;
  const std::size_t need = at.mask + (icon ? at.maskStride * height : 0);
  if (tableEnd > size || need > size) return std::nullopt;
  return at;
}

// The colour table as RGB, looked up once a pixel: the launcher decodes its
// picture before the window can show. Four bytes a colour, R, G, B and a
// spare, so that a pixel is one store; the spare lands on the next pixel's
// first byte, written next (the image has one byte more for the last pixel's).
struct Palette {
  unsigned char rgbx[256 * 4] = {};
};

Palette ReadPalette(const unsigned char* table, std::size_t colours) {
  Palette p;
  for (std::size_t i = 0; i < colours; ++i) {
    const unsigned char* bgr = table + i * 4;
    p.rgbx[i * 4] = bgr[2];
    p.rgbx[i * 4 + 1] = bgr[1];
    p.rgbx[i * 4 + 2] = bgr[0];
  }
  return p;
}

// A picture's 8-bit row, the usual case, in one lookup and copy a pixel;
// false where the table ends before a pixel's colour.
bool PaletteRow(const unsigned char* row, int width, std::size_t colours, const Palette& palette,
                unsigned char* out) {
  int x = 0;
  if (colours >= 256) {
    // A full table holds every byte's colour: nothing to check, four a step.
    for (; x + 4 <= width; x += 4, out += 12) {
      std::memcpy(out, palette.rgbx + row[x] * 4, 4);
      std::memcpy(out + 3, palette.rgbx + row[x + 1] * 4, 4);
      std::memcpy(out + 6, palette.rgbx + row[x + 2] * 4, 4);
      std::memcpy(out + 9, palette.rgbx + row[x + 3] * 4, 4);
    }
  }
  for (; x < width; ++x, out += 3) {
    const unsigned index = row[x];
    if (index >= colours) return false;
    std::memcpy(out, palette.rgbx + index * 4, 4);
  }
  return true;
}

// Any other row: 24 or 32 bits a pixel, or an icon's, which is four bytes a
// pixel with its alpha from the 32-bit pixel or from the mask (none: 255).
bool PixelRow(const unsigned char* row, const unsigned char* mask, int width, unsigned bpp,
              std::size_t colours, const Palette& palette, int depth, unsigned char* out) {
  const unsigned step = bpp / 8;
  for (int x = 0; x < width; ++x, out += depth) {
    unsigned char a = 255;
    if (bpp == 8) {
      const unsigned index = row[x];
      if (index >= colours) return false;  // the table ends before the pixel's colour
      std::memcpy(out, palette.rgbx + index * 4, 3);
    } else {
      const unsigned char* bgr = row + x * step;
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
      if (bpp == 32) a = bgr[3];
    }
    if (mask != nullptr && bpp != 32 && (mask[x / 8] & (0x80 >> (x % 8)))) a = 0;
    if (depth == 4) out[3] = a;
  }
  return true;
}

// A device-independent bitmap: info header, colour table, pixels; `icon`
// means the height is doubled and an AND mask follows the pixels.
// `pixelOffset` 0: the pixels follow the colour table.
std::optional<Image> DecodeDib(const unsigned char* d, std::size_t size, std::size_t pixelOffset,
                               bool icon, bool alpha, std::string& why) {
  const std::optional<DibHeader> h = ReadDibHeader(d, size, icon, alpha, why);
  if (!h) return std::nullopt;
  const std::optional<DibLayout> at = LayOut(*h, size, pixelOffset, icon);
  if (!at) {
    why = kCutShort;
    return std::nullopt;
  }
  const int width = h->width;
  const int height = static_cast<int>(h->height);
  Image img;
  img.width = width;
  img.height = height;
  img.depth = (icon || h->bpp == 32) ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * img.depth;
  img.pixels.resize(rowBytes * height + 1);
  const Palette palette = ReadPalette(d + at->table, h->colours);
  for (int y = 0; y < height; ++y) {
    const int srcRow = h->bottomUp ? height - 1 - y : y;
    const unsigned char* row = d + at->pixels + at->stride * srcRow;
    const unsigned char* mask = icon ? d + at->mask + at->maskStride * srcRow : nullptr;
    unsigned char* out = img.pixels.data() + rowBytes * y;
    const bool whole = h->bpp == 8 && mask == nullptr
                           ? PaletteRow(row, width, h->colours, palette, out)
                           : PixelRow(row, mask, width, h->bpp, h->colours, palette, img.depth, out);
    if (!whole) {
      why = kCutShort;
      return std::nullopt;
    }
  }
  img.pixels.pop_back();
  return img;
}

}  // namespace

std::optional<Image> DecodeBmp(const unsigned char* data, std::size_t size, std::string* refusal,
                               bool alpha) {
  std::string why;
  std::optional<Image> img;
  if (size < 2 || std::memcmp(data, "BM", 2) != 0) {
    why = "not a BMP picture";
  } else if (size < BitmapFileHeader::kSize + BitmapInfoHeader::kSize) {
    why = "damaged BMP (short header)";
  } else {
    constexpr std::size_t kDib = BitmapFileHeader::kSize;
    const std::uint32_t offset = Get(data, BitmapFileHeader::PixelOffset);
    // The header's faults are told before the pixels' place is checked.
    if (ReadDibHeader(data + kDib, size - kDib, false, alpha, why)) {
      if (offset < kDib || offset >= size) {
        why = kCutShort;
      } else {
        img = DecodeDib(data + kDib, size - kDib, offset - kDib, false, alpha, why);
      }
    }
  }
  if (!img && refusal != nullptr) *refusal = why;
  return img;
}

std::vector<Image> DecodeIco(const unsigned char* data, std::size_t size, std::string* refusal) {
  std::vector<Image> out;
  std::string why;
  if (const auto entries = ReadIcoDirectory(data, size, &why)) {
    for (const IcoEntry& e : *entries) {
      std::string ignored;
      if (auto img = DecodeDib(data + e.offset, e.size, 0, true, true, ignored)) {
        out.push_back(std::move(*img));
      }
    }
    why = "the icon holds no image the launcher can show (uncompressed 8, 24 or 32 bits per "
          "pixel, at most " +
          std::to_string(kMaxIconSide) + " on each side)";
  }
  if (out.empty() && refusal != nullptr) *refusal = why;
  return out;
}

}  // namespace brenvale

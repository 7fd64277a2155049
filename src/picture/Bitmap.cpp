#include "picture/Bitmap.h"

#include <cstdint>
#include <cstring>

#include "text/Bytes.h"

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
  if (size < 40 || U32(d) < 40) {
    why = "damaged BMP (short header)";
    return std::nullopt;
  }
  DibHeader h;
  h.headerSize = U32(d);
  h.width = static_cast<std::int32_t>(U32(d + 4));
  h.height = static_cast<std::int32_t>(U32(d + 8));
  h.bpp = U16(d + 14);
  if (h.bpp != 8 && h.bpp != 24 && !(alpha && h.bpp == 32)) {
    why = "BMP with " + std::to_string(h.bpp) + " bits per pixel; only 8" +
          (alpha ? ", 24 or 32" : " or 24") + " are taken";
    return std::nullopt;
  }
  if (U32(d + 16) != 0) {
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
  h.colours = U32(d + 32);
  if (h.bpp == 8 && (h.colours == 0 || h.colours > 256)) h.colours = 256;
  if (h.bpp != 8) h.colours = 0;
  return h;
}

constexpr const char kCutShort[] = "damaged BMP (pixels or colour table cut short)";

// A device-independent bitmap: info header, colour table, pixels; `icon`
// means the height is doubled and an AND mask follows the pixels.
// `pixelOffset` 0: the pixels follow the colour table.
std::optional<Image> DecodeDib(const unsigned char* d, std::size_t size, std::size_t pixelOffset,
                               bool icon, bool alpha, std::string& why) {
  const std::optional<DibHeader> h = ReadDibHeader(d, size, icon, alpha, why);
  if (!h) return std::nullopt;
  const int width = h->width;
  const int height = static_cast<int>(h->height);
  const unsigned bpp = h->bpp;
  const std::size_t table = h->headerSize;
  const std::size_t colours = h->colours;
  if (table > size) {
    why = kCutShort;
    return std::nullopt;
  }
  if (pixelOffset == 0) pixelOffset = table + colours * 4;
  const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t need = pixelOffset + stride * height + (icon ? maskStride * height : 0);
  if (table + colours * 4 > size || need > size) {
    why = kCutShort;
    return std::nullopt;
  }

  Image img;
  img.width = width;
  img.height = height;
  img.depth = (icon || bpp == 32) ? 4 : 3;
  img.pixels.resize(static_cast<std::size_t>(width) * height * img.depth + 1);
  // The colour table as RGB, looked up once a pixel: the launcher decodes its
  // picture before the window can show.
  // Four bytes a colour, R, G, B and a spare, so that a pixel is one store;
  // the spare lands on the next pixel's first byte, written next (the
  // buffer has one byte more for the last pixel's).
  unsigned char palette[256 * 4] = {};
  for (std::size_t i = 0; i < colours; ++i) {
    const unsigned char* bgr = d + table + i * 4;
    palette[i * 4] = bgr[2];
    palette[i * 4 + 1] = bgr[1];
    palette[i * 4 + 2] = bgr[0];
  }
  const unsigned step = bpp / 8;
  unsigned char* out = img.pixels.data();
  for (int y = 0; y < height; ++y) {
    const int srcRow = h->bottomUp ? height - 1 - y : y;
    const unsigned char* row = d + pixelOffset + stride * srcRow;
    const unsigned char* mask =
        icon ? d + pixelOffset + stride * height + maskStride * srcRow : nullptr;
    if (bpp == 8 && mask == nullptr) {
      // A picture's rows, the usual case, in one lookup and copy a pixel.
      for (int x = 0; x < width; ++x, out += 3) {
        const unsigned index = row[x];
        if (index >= colours) {
          why = kCutShort;
          return std::nullopt;
        }
        std::memcpy(out, palette + index * 4, 4);
      }
      continue;
    }
    for (int x = 0; x < width; ++x, out += img.depth) {
      unsigned char a = 255;
      if (bpp == 8) {
        const unsigned index = row[x];
        if (index >= colours) {
          why = kCutShort;  // the table ends before the pixel's colour
          return std::nullopt;
        }
        std::memcpy(out, palette + index * 4, 3);
      } else {
        const unsigned char* bgr = row + x * step;
        out[0] = bgr[2];
        out[1] = bgr[1];
        out[2] = bgr[0];
        if (bpp == 32) a = bgr[3];
      }
      if (mask != nullptr && bpp != 32 && (mask[x / 8] & (0x80 >> (x % 8)))) a = 0;
      if (img.depth == 4) out[3] = a;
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
  } else if (size < 14 + 40) {
    why = "damaged BMP (short header)";
  } else {
    const std::uint32_t offset = U32(data + 10);
    // The header's faults are told before the pixels' place is checked.
    if (ReadDibHeader(data + 14, size - 14, false, alpha, why)) {
      if (offset < 14 || offset >= size) {
        why = kCutShort;
      } else {
        img = DecodeDib(data + 14, size - 14, offset - 14, false, alpha, why);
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

#include "ui/Bitmap.h"

#include <cstdint>
#include <cstring>

#include "menu/Bytes.h"

namespace brenvale {
namespace {

// A device-independent bitmap: info header, colour table, pixels; `icon`
// means the height is doubled and an AND mask follows the pixels.
std::optional<Image> DecodeDib(const unsigned char* d, std::size_t size, std::size_t pixelOffset,
                               bool icon) {
  if (size < 40) return std::nullopt;
  const std::uint32_t headerSize = U32(d);
  const auto width = static_cast<std::int32_t>(U32(d + 4));
  auto height = static_cast<std::int32_t>(U32(d + 8));
  const std::uint16_t bpp = U16(d + 14);
  const std::uint32_t compression = U32(d + 16);
  std::uint32_t colours = U32(d + 32);
  if (headerSize < 40 || headerSize > size || compression != 0) return std::nullopt;
  if (icon) height /= 2;
  const bool bottomUp = height > 0;
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return std::nullopt;
  if (bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
  if (bpp == 8 && (colours == 0 || colours > 256)) colours = 256;
  if (bpp != 8) colours = 0;

  const std::size_t table = headerSize;
  if (pixelOffset == 0) pixelOffset = table + colours * 4;
  const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t need = pixelOffset + stride * height + (icon ? maskStride * height : 0);
  if (table + colours * 4 > size || need > size) return std::nullopt;

  Image img;
  img.width = width;
  img.height = height;
  img.depth = (icon || bpp == 32) ? 4 : 3;
  img.pixels.resize(static_cast<std::size_t>(width) * height * img.depth);
  for (int y = 0; y < height; ++y) {
    const int srcRow = bottomUp ? height - 1 - y : y;
    const unsigned char* row = d + pixelOffset + stride * srcRow;
    const unsigned char* mask =
        icon ? d + pixelOffset + stride * height + maskStride * srcRow : nullptr;
    for (int x = 0; x < width; ++x) {
      unsigned char* out = &img.pixels[(static_cast<std::size_t>(y) * width + x) * img.depth];
      const unsigned char* bgr;
      unsigned char alpha = 255;
      if (bpp == 8) {
        const unsigned index = row[x];
        if (index >= colours) return std::nullopt;
        bgr = d + table + index * 4;
      } else {
        bgr = row + x * (bpp / 8);
        if (bpp == 32) alpha = bgr[3];
      }
      if (mask != nullptr && bpp != 32 && (mask[x / 8] & (0x80 >> (x % 8)))) alpha = 0;
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
      if (img.depth == 4) out[3] = alpha;
    }
  }
  return img;
}

}  // namespace

std::optional<Image> DecodeBmp(const unsigned char* data, std::size_t size) {
  if (size < 14 + 40 || std::memcmp(data, "BM", 2) != 0) return std::nullopt;
  const std::uint32_t offset = U32(data + 10);
  if (offset < 14 || offset >= size) return std::nullopt;
  return DecodeDib(data + 14, size - 14, offset - 14, false);
}

std::vector<Image> DecodeIco(const unsigned char* data, std::size_t size) {
  std::vector<Image> out;
  if (size < 6 || U16(data) != 0 || U16(data + 2) != 1) return out;
  const std::uint16_t count = U16(data + 4);
  for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= size; ++i) {
    const unsigned char* e = data + 6 + 16 * i;
    const std::uint32_t length = U32(e + 8);
    const std::uint32_t offset = U32(e + 12);
    if (offset > size || length > size - offset) continue;
    if (auto img = DecodeDib(data + offset, length, 0, true)) out.push_back(std::move(*img));
  }
  return out;
}

}  // namespace brenvale

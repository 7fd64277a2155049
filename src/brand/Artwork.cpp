// BMP and ICO out, written byte by byte so that the files are the same on
// every machine.
#include "brand/Artwork.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/Bytes.h"
#include "picture/Picture.h"

namespace brenvale {
namespace {

// Pixel (x, y) as RGBA whatever the image's depth.
void Rgba(const Image& img, int x, int y, unsigned char out[4]) {
  // Depth is bytes per pixel, and rows run top-down without padding. Widening y first keeps the
  // whole index out of int arithmetic.
  const unsigned char* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * img.depth];
  out[0] = p[0], out[1] = p[1], out[2] = p[2];
  out[3] = img.depth == 4 ? p[3] : 255;
}

// BITMAPINFOHEADER for a bottom-up image of `bpp` bits, `perMetre` pixels
// a metre each way.
void PutInfoHeader(std::vector<unsigned char>& o, int w, int h, int bpp, std::uint32_t dataSize,
                   std::uint32_t perMetre) {
  Append32(o, 40);
  // The height goes in as a positive number, which in this format means bottom-up rows, so the
  // callers write their last row first.
  Append32(o, static_cast<std::uint32_t>(w));
  Append32(o, static_cast<std::uint32_t>(h));
  Append16(o, 1);
  Append16(o, bpp);
  Append32(o, 0);  // no compression
  Append32(o, dataSize);
  Append32(o, perMetre);
  Append32(o, perMetre);
  Append32(o, 0);
  Append32(o, 0);
}

constexpr std::uint32_t k72Dpi = 2835;

// One icon image (info header with doubled height, pixels, AND mask).
std::vector<unsigned char> IconDib(const Image& img, int bpp) {
  // The image must be square, since the width also serves as the height; ScaleToSquare delivers it
  // that way.
  const int s = img.width;
  const std::size_t stride = ((static_cast<std::size_t>(s) * bpp + 31) / 32) * 4;
  // One bit a pixel, rounded up to 4 bytes: 24 pixels give (24 + 31) / 32 = 1 word, so 3 bytes of
  // mask and 1 of padding.
  const std::size_t maskStride = ((static_cast<std::size_t>(s) + 31) / 32) * 4;
  std::vector<unsigned char> o;
  // An icon image's resolution fields are to be zero (as the built-in
  // icon's are); icon tools warn of any other value.
  PutInfoHeader(o, s, 2 * s, bpp, static_cast<std::uint32_t>((stride + maskStride) * s), 0);
  for (int y = s - 1; y >= 0; --y) {
    const std::size_t start = o.size();
    for (int x = 0; x < s; ++x) {
      unsigned char c[4];
      Rgba(img, x, y, c);
      if (bpp == 32) {
        o.insert(o.end(), {c[2], c[1], c[0], c[3]});
      } else {
        // Without alpha the colour must already be what the mask leaves.
        auto m = [&](unsigned char v) { return static_cast<unsigned char>(v * c[3] / 255); };
        // A colour of 200 at alpha 128 becomes 200 * 128 / 255 = 100.
        o.insert(o.end(), {m(c[2]), m(c[1]), m(c[0])});
      }
    }
    o.resize(start + stride, 0);
  }
  for (int y = s - 1; y >= 0; --y) {
    std::vector<unsigned char> row(maskStride, 0);
    for (int x = 0; x < s; ++x) {
      unsigned char c[4];
      Rgba(img, x, y, c);
      // A set bit means transparent, and the leftmost pixel is the highest bit: x = 10 sets 0x20
      // in byte 1.
      if (c[3] < 128) row[x / 8] |= 0x80 >> (x % 8);
    }
    o.insert(o.end(), row.begin(), row.end());
  }
  return o;
}

}  // namespace

bool PngSize(const std::vector<unsigned char>& b, int& width, int& height) {
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size check covers the last byte read below, the end of the height at 20 to 23. On false,
  // width and height keep their old values.
  if (b.size() < 24 || std::memcmp(b.data(), kSig, 8) != 0 || std::memcmp(&b[12], "IHDR", 4)) {
    return false;
  }
  auto be = [&](std::size_t i) {
    return (static_cast<std::uint32_t>(b[i]) << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3];
  };
  const std::uint32_t w = be(16), h = be(20);
  // A value beyond int is capped instead of turning negative, so a caller's upper limit still
  // catches it. Zero passes through.
  width = w > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(w);
  height = h > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(h);
  return true;
}

std::vector<unsigned char> EncodeBmp24(const Image& img, const unsigned char background[3]) {
  // Rows are padded to 4 bytes: 5 pixels take 15 bytes, hence a stride of 16.
  const std::size_t stride = ((static_cast<std::size_t>(img.width) * 3 + 3) / 4) * 4;
  const std::size_t dataSize = stride * img.height;
  std::vector<unsigned char> o;
  o.reserve(54 + dataSize);
  o.push_back('B');
  o.push_back('M');
  Append32(o, static_cast<std::uint32_t>(54 + dataSize));
  Append32(o, 0);
  // The pixels start after the 14-byte file header and the 40-byte info header.
  Append32(o, 54);
  PutInfoHeader(o, img.width, img.height, 24, static_cast<std::uint32_t>(dataSize), k72Dpi);
  for (int y = img.height - 1; y >= 0; --y) {
    const std::size_t start = o.size();
    for (int x = 0; x < img.width; ++x) {
      unsigned char c[4];
      Rgba(img, x, y, c);
      unsigned char rgb[3];
      for (int i = 0; i < 3; ++i) rgb[i] = Over(c[i], c[3], background[i]);
      o.insert(o.end(), {rgb[2], rgb[1], rgb[0]});
    }
    o.resize(start + stride, 0);
  }
  return o;
}

Image ScaleToSquare(const Image& img, int size) {
  Image out;
  out.width = out.height = size;
  out.depth = 4;
  out.pixels.assign(static_cast<std::size_t>(size) * size * 4, 0);
  const int longer = std::max(img.width, img.height);
  // The longer side fills the square: 400 x 100 at size 48 becomes 48 x 12, placed 18 rows down.
  // The floor of 1 keeps a very thin picture from vanishing. Both source sides must be at least 1.
  const int w = std::max(1, img.width * size / longer), h = std::max(1, img.height * size / longer);
  const int ox = (size - w) / 2, oy = (size - h) / 2;
  // Each target pixel averages the source pixels it covers, weighted by
  // alpha so that transparent pixels lend no colour.
  for (int ty = 0; ty < h; ++ty) {
    // When enlarging, several target rows fall on one source row and the span would be empty; y0 +
    // 1 makes it cover that row.
    const int y0 = ty * img.height / h, y1 = std::max(y0 + 1, (ty + 1) * img.height / h);
    for (int tx = 0; tx < w; ++tx) {
      const int x0 = tx * img.width / w, x1 = std::max(x0 + 1, (tx + 1) * img.width / w);
      double sum[4] = {0, 0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          unsigned char c[4];
          Rgba(img, x, y, c);
          // An opaque 200 beside a transparent pixel sums to 200 * 255, and dividing by the alpha
          // sum of 255 gives 200 again, not 100. The alpha itself is averaged over both pixels, to
          // 128.
          for (int i = 0; i < 3; ++i) sum[i] += c[i] * c[3];
          sum[3] += c[3];
        }
      }
      const double n = static_cast<double>(y1 - y0) * (x1 - x0);
      unsigned char* p = &out.pixels[(static_cast<std::size_t>(oy + ty) * size + ox + tx) * 4];
      for (int i = 0; i < 3; ++i) {
        // A wholly transparent area has an alpha sum of 0, which must not be divided by.
        p[i] = sum[3] > 0 ? static_cast<unsigned char>(sum[i] / sum[3] + 0.5) : 0;
      }
      p[3] = static_cast<unsigned char>(sum[3] / n + 0.5);
    }
  }
  return out;
}

std::vector<unsigned char> EncodeIco(const Image& img) {
  std::vector<std::vector<unsigned char>> dibs;
  std::vector<int> sizes, depths;
  for (const int bpp : {32, 24}) {
    for (const int s : {16, 24, 32, 48}) {
      dibs.push_back(IconDib(ScaleToSquare(img, s), bpp));
      sizes.push_back(s);
      depths.push_back(bpp);
    }
  }
  std::vector<unsigned char> o;
  Append16(o, 0);
  Append16(o, 1);
  Append16(o, static_cast<unsigned>(dibs.size()));
  // The pixel data begins after the 6-byte header and eight 16-byte entries, at 134. The first
  // image (16 pixels, 32 bits) takes 40 + 1024 + 64 = 1128 bytes, so the second lies at 1262.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * dibs.size());
  for (std::size_t i = 0; i < dibs.size(); ++i) {
    o.push_back(static_cast<unsigned char>(sizes[i]));
    o.push_back(static_cast<unsigned char>(sizes[i]));
    o.push_back(0);  // no palette
    o.push_back(0);
    Append16(o, 1);
    Append16(o, depths[i]);
    Append32(o, static_cast<std::uint32_t>(dibs[i].size()));
    Append32(o, offset);
    offset += static_cast<std::uint32_t>(dibs[i].size());
  }
  // The images must follow in the order of their entries, because the offsets were summed in that
  // order.
  for (const auto& d : dibs) o.insert(o.end(), d.begin(), d.end());
  return o;
}

}  // namespace brenvale

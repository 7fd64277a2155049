// PNG pictures of the kinds an author may give, written with libpng's own
// writer, and what the window must show of each: the samples as stored,
// 16-bit ones rounded to 8 bits, laid over the window colour by alpha. The
// Linux tests decode them with the launcher's decoder; MakeBrandedExes writes
// them out for the exe's decoder under Wine.
#pragma once

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture/Bitmap.h"

namespace brenvale::test {

struct PngKind {
  const char* name;
  int colour;  // PNG_COLOR_TYPE_*
  int bits;
  bool interlaced = false;
  double gamma = 0;  // a gAMA chunk when not 0
  bool srgb = false;
  // The brand command decoded with libpng's simplified reader before, which
  // applies gAMA and takes 16-bit files for linear light: those kinds came
  // out otherwise then.
  bool asBefore = true;
};

inline const PngKind kPngKinds[] = {
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"palette-trns", PNG_COLOR_TYPE_PALETTE, 8},
    {"palette4-trns", PNG_COLOR_TYPE_PALETTE, 4},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 0, false, false},
    {"rgb16-interlaced", PNG_COLOR_TYPE_RGB, 16, true, 0, false, false},
    {"gray-alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 0, false, false},
    {"gray2", PNG_COLOR_TYPE_GRAY, 2},
    {"gray-alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"rgb8-gamma1.0", PNG_COLOR_TYPE_RGB, 8, false, 1.0, false, false},
    {"rgba8-gamma0.3", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0.3, false, false},
    {"rgb8-srgb-interlaced", PNG_COLOR_TYPE_RGB, 8, true, 0, true},
};

constexpr int kPngWidth = 61, kPngHeight = 37;  // odd sizes: no row is a round number of bytes
constexpr unsigned char kWindowColour[3] = {20, 70, 129};

// A sample of channel `c` at (x, y), in 0 .. 2^bits - 1.
inline unsigned SampleAt(int x, int y, int c, int bits) {
  const unsigned max = (1u << bits) - 1;
  if (c == 3) {  // alpha: fully clear, fully opaque and everything between
    if ((x + 2 * y) % 7 == 0) return 0;
    if ((x + y) % 5 == 0) return max;
    return static_cast<unsigned>((static_cast<unsigned long long>(x) * max) / (kPngWidth - 1));
  }
  const unsigned h = (static_cast<unsigned>(x + 1) * 2654435761u) ^
                     (static_cast<unsigned>(y + 1) * 40503u * static_cast<unsigned>(c + 7));
  return (h >> 7) & max;
}

// The palette kinds: 16 colours, the first ten of them with alpha.
constexpr int kPaletteSize = 16, kPaletteAlphas = 10;
inline unsigned PaletteIndex(int x, int y, int bits) {
  return static_cast<unsigned>(x * 3 + y) % (bits < 4 ? 2 : kPaletteSize);
}
inline png_color PaletteColour(unsigned i) {
  return {static_cast<png_byte>(i * 53 % 256), static_cast<png_byte>(i * 97 % 256),
          static_cast<png_byte>(255 - i * 15)};
}
inline png_byte PaletteAlpha(unsigned i) {
  const png_byte a[kPaletteAlphas] = {0, 1, 40, 127, 128, 200, 254, 255, 90, 10};
  return a[i];
}

// The pixel as RGBA at 8 bits, rounded as the launchers round.
inline void Rgba8At(const PngKind& k, int x, int y, double out[4]) {
  auto eight = [&](unsigned v) {
    return k.bits == 16 ? std::lround(v / 257.0) : std::lround(v * 255.0 / ((1u << k.bits) - 1));
  };
  if (k.colour == PNG_COLOR_TYPE_PALETTE) {
    const unsigned i = PaletteIndex(x, y, k.bits);
    const png_color c = PaletteColour(i);
    out[0] = c.red, out[1] = c.green, out[2] = c.blue;
    out[3] = i < kPaletteAlphas ? PaletteAlpha(i) : 255;
    return;
  }
  const bool gray = (k.colour & PNG_COLOR_MASK_COLOR) == 0;
  for (int c = 0; c < 3; ++c)
    out[c] = static_cast<double>(eight(SampleAt(x, y, gray ? 0 : c, k.bits)));
  out[3] = (k.colour & PNG_COLOR_MASK_ALPHA) ? static_cast<double>(eight(SampleAt(x, y, 3, k.bits)))
                                             : 255;
}

// What the window shows: RGB over the window colour.
inline Image ShownOf(const PngKind& k) {
  Image img;
  img.width = kPngWidth, img.height = kPngHeight, img.depth = 3;
  for (int y = 0; y < kPngHeight; ++y) {
    for (int x = 0; x < kPngWidth; ++x) {
      double p[4];
      Rgba8At(k, x, y, p);
      for (int c = 0; c < 3; ++c) {
        img.pixels.push_back(static_cast<unsigned char>(
            std::lround((p[c] * p[3] + kWindowColour[c] * (255 - p[3])) / 255.0)));
      }
    }
  }
  return img;
}

inline std::string WritePng(const PngKind& k) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::vector<png_byte>> rows(kPngHeight);
  std::vector<png_bytep> pointers(kPngHeight);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error(std::string("cannot write the PNG kind ") + k.name);
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, kPngWidth, kPngHeight, k.bits, k.colour,
               k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (k.colour == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[kPaletteSize];
    png_byte alpha[kPaletteAlphas];
    for (unsigned i = 0; i < kPaletteSize; ++i) palette[i] = PaletteColour(i);
    for (unsigned i = 0; i < kPaletteAlphas; ++i) alpha[i] = PaletteAlpha(i);
    png_set_PLTE(png, info, palette, kPaletteSize);
    png_set_tRNS(png, info, alpha, kPaletteAlphas, nullptr);
  }
  if (k.gamma != 0) png_set_gAMA(png, info, k.gamma);
  if (k.srgb) png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  if (k.bits < 8) png_set_packing(png);  // one sample a byte in the rows below
  const int channels = png_get_channels(png, info);
  const bool gray = (k.colour & PNG_COLOR_MASK_COLOR) == 0;
  for (int y = 0; y < kPngHeight; ++y) {
    for (int x = 0; x < kPngWidth; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int channel = (k.colour & PNG_COLOR_MASK_ALPHA) && c == channels - 1 ? 3
                            : gray                                                 ? 0
                                                                                   : c;
        const unsigned v = k.colour == PNG_COLOR_TYPE_PALETTE ? PaletteIndex(x, y, k.bits)
                                                              : SampleAt(x, y, channel, k.bits);
        if (k.bits == 16) rows[y].push_back(static_cast<png_byte>(v >> 8));
        rows[y].push_back(static_cast<png_byte>(v));
      }
    }
    pointers[y] = rows[y].data();
  }
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace brenvale::test

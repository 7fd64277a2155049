// Decoding of the built-in artwork: the background bitmap (BMP, 8 bits per
// pixel with a colour table, or 24 bits) and the icon's images (ICO with BMP
// entries). Bytes in, RGB(A) out; malformed input gives nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace brenvale {

struct Image {
  int width = 0;
  int height = 0;
  int depth = 3;                      // bytes per pixel: 3 = RGB, 4 = RGBA
  std::vector<unsigned char> pixels;  // top row first
};

std::optional<Image> DecodeBmp(const unsigned char* data, std::size_t size);
std::vector<Image> DecodeIco(const unsigned char* data, std::size_t size);  // as RGBA

}  // namespace brenvale

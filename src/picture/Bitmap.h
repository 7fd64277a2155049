// The pictures the launchers show: the background bitmap (BMP, 8 bits per
// pixel with a colour table, 24 or 32 bits) and the icon's images (ICO with
// BMP entries). Bytes in, RGB(A) out. The launchers, the brand command and the
// checker all decode with this, so the command accepts exactly what the
// windows will show, and says why it refuses the rest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brenvale {

struct Image {
  int width = 0;
  int height = 0;
  int depth = 3;                      // bytes per pixel: 3 = RGB, 4 = RGBA
  std::vector<unsigned char> pixels;  // top row first
};

// Larger pictures are refused.
constexpr int kMaxPictureSide = 4096;

// Nothing when the bytes are not a BMP the windows can show; then `refusal`
// (when given) says why, as a sentence without the file's name. With
// `alpha` false, 32 bits per pixel are refused too.
std::optional<Image> DecodeBmp(const unsigned char* data, std::size_t size,
                               std::string* refusal = nullptr, bool alpha = true);
// As RGBA; entries that do not decode are left out, and when none is left,
// `refusal` says why.
std::vector<Image> DecodeIco(const unsigned char* data, std::size_t size,
                             std::string* refusal = nullptr);

}  // namespace brenvale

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
// An icon's budget, the same wherever one is taken: at most kMaxIconEntries
// images, each at most kMaxIconSide on each side (what an ICO directory can
// name), each image's bytes its own. So an icon decodes to at most
// kMaxIconEntries * kMaxIconSide^2 pixels, and an exe carries no more of it
// than the file holds, however its directory is made.
constexpr std::size_t kMaxIconEntries = 64;
constexpr int kMaxIconSide = 256;

// Where one image of an ICO file lies: its directory entry (16 bytes) and its bytes.
struct IcoEntry {
  std::size_t directory = 0, offset = 0, size = 0;
};

// The images an ICO file lists, each checked to lie in the file, after the
// directory and apart from every other image. Nothing, with `refusal` (when
// given) saying why, when the file is no icon, lists no image or more than
// kMaxIconEntries, or any entry breaks those rules.
std::optional<std::vector<IcoEntry>> ReadIcoDirectory(const unsigned char* data, std::size_t size,
                                                      std::string* refusal = nullptr);

// As RGBA; entries that do not decode (or are larger than kMaxIconSide) are
// left out, and when none is left, or the directory breaks ReadIcoDirectory's
// rules, `refusal` says why.
std::vector<Image> DecodeIco(const unsigned char* data, std::size_t size,
                             std::string* refusal = nullptr);

}  // namespace brenvale

// What both launchers and the brand command agree on about a brand's
// picture, whatever decodes it: which form its bytes are in, how 16-bit
// samples come down to 8, and what a pixel with alpha shows. The launchers
// decode PNG with different libraries (libpng on Linux, the system's WIC on
// Windows); each hands its samples to these functions, so that one picture
// gives the same pixels on both and in the checker's previews.
#pragma once

#include <cstddef>
#include <cstring>

#include "picture/Bitmap.h"

namespace brenvale {

// A launcher that shows PNG pictures carries these bytes in its image, and
// the brand command looks for them there: a launcher without them (of an
// earlier release, which only decodes BMP) is given its picture as a BMP.
// They begin with the PNG signature, whose "\r\n\x1A\n" no title or site may
// hold, and go on where a PNG file has its first chunk's length.
inline constexpr char kShowsPngMark[] = "\x89PNG\r\n\x1A\n brand pictures may be PNG";
inline constexpr std::size_t kShowsPngMarkSize = sizeof kShowsPngMark - 1;

// True when `data` starts as a PNG file does.
inline bool IsPngPicture(const unsigned char* data, std::size_t size) {
  // The mark's address goes where the compiler cannot follow it, so that the
  // mark stays in the launcher's image however the comparison is compiled.
  asm volatile("" : : "r"(kShowsPngMark));
  return size >= 8 && std::memcmp(data, kShowsPngMark, 8) == 0;
}

// A 16-bit sample as 8 bits, rounded to the nearest: v * 255 / 65535.
constexpr unsigned char Sample8(unsigned v) {
  return static_cast<unsigned char>((v * 255u + 32767u) / 65535u);
}

// One colour sample `c` with alpha `a`, laid over background sample `bg`.
constexpr unsigned char Over(unsigned c, unsigned a, unsigned bg) {
  return static_cast<unsigned char>((c * a + bg * (255u - a) + 127u) / 255u);
}

// RGBA (depth 4) laid over `background` (RGB), as RGB; RGB stays as it is.
// The launchers give the window's own colour (kPictureBackground, menu/Look.h),
// which shows where a picture's pixel is transparent.
Image OverBackground(Image rgba, const unsigned char background[3]);

}  // namespace brenvale

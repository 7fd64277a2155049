// The structures of BMP and ICO files as tables of named fields
// (text/Fields.h): the decoders read them here, and the brand command, which
// copies an icon's images into an exe, takes the same descriptions.
#pragma once

#include <cstddef>

#include "text/Fields.h"

namespace brenvale {

// BITMAPFILEHEADER, which a BMP file begins with: "BM", then where the pixels lie.
struct BitmapFileHeader {
  static constexpr std::size_t kSize = 14;
  static constexpr Field Type{0, 2};
  static constexpr Field FileSize{2, 4};
  static constexpr Field PixelOffset{10, 4};  // from the start of the file
};

// BITMAPINFOHEADER, which a BMP file's bitmap and each image of an ICO file
// begin with; later versions of it are larger and begin the same.
struct BitmapInfoHeader {
  static constexpr std::size_t kSize = 40;
  static constexpr Field Size{0, 4};
  static constexpr Field Width{4, 4};
  static constexpr Field Height{8, 4};  // signed: negative when the top row is stored first
  static constexpr Field Planes{12, 2};
  static constexpr Field BitCount{14, 2};
  static constexpr Field Compression{16, 4};
  static constexpr Field SizeImage{20, 4};
  static constexpr Field ColoursUsed{32, 4};
};

// ICONDIR, which an ICO file begins with: reserved, type 1 (icon), the count.
struct IconDir {
  static constexpr std::size_t kSize = 6;
  static constexpr Field Reserved{0, 2};
  static constexpr Field Type{2, 2};
  static constexpr Field Count{4, 2};
};

// ICONDIRENTRY, one an image, after the ICONDIR.
struct IconDirEntry {
  static constexpr std::size_t kSize = 16;
  static constexpr Field Looks{0, 4};  // width, height, colour count, reserved, a byte each
  static constexpr Field Planes{4, 2};
  static constexpr Field BitCount{6, 2};
  static constexpr Field BytesInRes{8, 4};
  static constexpr Field ImageOffset{12, 4};  // from the start of the file
};

}  // namespace brenvale

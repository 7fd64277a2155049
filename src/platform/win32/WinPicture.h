// Windows: a brand's picture as the window shows it (WinPicture.cpp).
#pragma once

#include <optional>
#include <vector>

#include "picture/Bitmap.h"

namespace brenvale {

// RGB: a PNG decoded by the system's own decoder (WIC), a BMP by the
// launchers' shared one, transparent pixels laid over the window's colour
// as the Linux launcher lays them. None when the bytes do not decode, and
// the window then shows its built-in picture.
std::optional<Image> DecodeBrandPicture(const std::vector<unsigned char>& bytes);

}  // namespace brenvale

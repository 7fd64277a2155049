// PNG pictures decoded with libpng, for the Linux launcher, the checker and
// the brand command (the exe decodes them with the system's own decoder).
// No gamma or colour-profile chunk changes a pixel: the samples are taken as
// they are stored, as Windows' decoder takes them, so that a picture looks
// the same on both.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "picture/Bitmap.h"

namespace brenvale {

// RGBA (depth 4) with 8-bit samples, 16-bit ones brought down by Sample8.
// Nothing when the bytes are not a PNG of at most kMaxPictureSide on each
// side that decodes to its end; then `refusal` (when given) says why.
std::optional<Image> DecodePng(const unsigned char* data, std::size_t size,
                               std::string* refusal = nullptr);

}  // namespace brenvale

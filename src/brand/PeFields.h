// The PE units' common ground: an image's bytes, its structures described as
// tables of named fields (text/Fields.h, which the picture decoders share),
// and the alignment its sections and sizes are rounded to.
#pragma once

#include <cstdint>
#include <vector>

#include "text/Fields.h"

namespace brenvale::pe {

using Bytes = std::vector<unsigned char>;

// 64-bit so that no sum of two 32-bit fields wraps.
constexpr std::uint64_t AlignUp(std::uint64_t v, std::uint64_t alignment) {
  return (v + alignment - 1) / alignment * alignment;
}

}  // namespace brenvale::pe

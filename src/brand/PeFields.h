// The binary structures of a PE image and of its resources are described as
// tables of named fields, each one's offset from its structure's start and
// its width, read and written little-endian through text/Bytes.h: code names
// the field it reads, and each offset is written once, where it can be
// checked against the format's documentation. Bounds are the caller's: every
// structure is checked to lie inside its bytes before a field of it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/Bytes.h"

namespace brenvale::pe {

using Bytes = std::vector<unsigned char>;

struct Field {
  std::size_t offset;
  std::size_t width;  // 1, 2 or 4 bytes for Get and Set; wider ones are handled byte by byte

  constexpr std::size_t End() const { return offset + width; }
};

// The field `f` of the structure that starts at `base` in `b`.
inline std::uint32_t Get(const Bytes& b, std::size_t base, Field f) {
  const std::size_t at = base + f.offset;
  return f.width == 1 ? b[at] : f.width == 2 ? U16(b, at) : U32(b, at);
}
inline void Set(Bytes& b, std::size_t base, Field f, std::uint32_t v) {
  const std::size_t at = base + f.offset;
  if (f.width == 1) {
    b[at] = static_cast<unsigned char>(v);
  } else if (f.width == 2) {
    Put16(b, at, v);
  } else {
    Put32(b, at, v);
  }
}

// 64-bit so that no sum of two 32-bit fields wraps.
constexpr std::uint64_t AlignUp(std::uint64_t v, std::uint64_t alignment) {
  return (v + alignment - 1) / alignment * alignment;
}

}  // namespace brenvale::pe

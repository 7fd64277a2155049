// Binary structures described as tables of named fields, each one's offset
// from its structure's start and its width, read and written through
// text/Bytes.h: code names the field it reads, and each offset is written
// once, where it can be checked against the format's documentation. Bounds
// are the caller's: a structure is checked to lie inside its bytes (Fits)
// before a field of it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/Bytes.h"

namespace brenvale {

struct Field {
  std::size_t offset;
  std::size_t width;  // 1, 2 or 4 bytes for Get and Set; up to 8 for Number

  constexpr std::size_t End() const { return offset + width; }
};

// Whether the field `f` of the structure at `base` lies inside `size` bytes,
// without an overflow whatever `base` is.
constexpr bool Fits(std::size_t size, std::size_t base, Field f) {
  return base <= size && f.End() <= size - base;
}

// The little-endian field `f` of the structure that starts at `structure`.
inline std::uint32_t Get(const unsigned char* structure, Field f) {
  const unsigned char* p = structure + f.offset;
  return f.width == 1 ? p[0] : f.width == 2 ? U16(p) : U32(p);
}
// ... of the structure that starts at `base` in `b`.
inline std::uint32_t Get(const std::vector<unsigned char>& b, std::size_t base, Field f) {
  return Get(b.data() + base, f);
}
inline void Set(std::vector<unsigned char>& b, std::size_t base, Field f, std::uint32_t v) {
  const std::size_t at = base + f.offset;
  if (f.width == 1) {
    b[at] = static_cast<unsigned char>(v);
  } else if (f.width == 2) {
    Put16(b, at, v);
  } else {
    Put32(b, at, v);
  }
}

// For formats that come in either byte order and with fields up to 8 bytes
// wide (ELF): the unsigned number in the field `f` of the structure at `structure`.
enum class ByteOrder { kLittle, kBig };
inline std::uint64_t Number(const unsigned char* structure, Field f, ByteOrder order) {
  const unsigned char* p = structure + f.offset;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < f.width; ++i) {
    v = v << 8 | p[order == ByteOrder::kLittle ? f.width - 1 - i : i];
  }
  return v;
}

}  // namespace brenvale

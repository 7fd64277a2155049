// Little-endian fields of the binary formats the programs read and write: BMP
// and ICO pictures, the brand trailer, PE resources. Whole bytes only, so the
// result does not depend on the machine's own byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenvale {

inline std::uint16_t U16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U32(const unsigned char* p) {
  return U16(p) | (static_cast<std::uint32_t>(U16(p + 2)) << 16);
}
inline std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) {
  return U16(b.data() + at);
}
inline std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
  return U32(b.data() + at);
}

inline void Put16(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
inline void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}
inline void Append16(std::vector<unsigned char>& b, std::uint32_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void Append32(std::vector<unsigned char>& b, std::uint32_t v) {
  Append16(b, v);
  Append16(b, v >> 16);
}

}  // namespace brenvale

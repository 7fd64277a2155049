#include "ui/fltk/Lz4Block.h"

#include <cstring>

namespace brenvale::resources {

bool Lz4Unpack(const unsigned char* in, std::size_t n, unsigned char* out, std::size_t size) {
  std::size_t i = 0, o = 0;
  // A length of 15 in the token goes on in bytes of 255, up to one that is less.
  auto length = [&](std::size_t base, std::size_t& len) {
    len = base;
    if (base != 15) return true;
    for (;;) {
      if (i >= n) return false;
      const unsigned char b = in[i++];
      len += b;
      if (b != 255) return true;
    }
  };
  while (i < n) {
    const unsigned token = in[i++];
    std::size_t literals = 0;
    if (!length(token >> 4, literals) || literals > n - i || literals > size - o) return false;
    if (literals != 0) std::memcpy(out + o, in + i, literals);
    i += literals;
    o += literals;
    if (i == n) break;  // the last sequence holds literals only
    if (n - i < 2) return false;
    const std::size_t offset = in[i] | static_cast<std::size_t>(in[i + 1]) << 8;
    i += 2;
    std::size_t match = 0;
    if (offset == 0 || offset > o || !length(token & 15, match)) return false;
    match += 4;
    if (match > size - o) return false;
    // A match may overlap what it copies, repeating its last `offset` bytes:
    // copied in pieces that never overlap, from a distance that doubles, as
    // any multiple of `offset` back holds the same bytes.
    for (std::size_t from = offset; match != 0;) {
      const std::size_t step = match < from ? match : from;
      std::memcpy(out + o, out + o - from, step);
      o += step;
      match -= step;
      from += step;
    }
  }
  return o == size;
}

}  // namespace brenvale::resources

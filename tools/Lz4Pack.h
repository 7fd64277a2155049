// Packs bytes as one LZ4 block (the block format of the LZ4 frame, without
// the frame): sequences of a token, literals, a two-byte offset back into
// what is unpacked already and a match length. Used at build time for the
// faces the program carries, which the start unpacks in a fraction of a
// millisecond where zlib would take as long as all else the start does.
//
// The matches are found through hash chains, with one step of lazy
// matching: a build step can afford the search that makes the program small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace brenvale::tools {

inline std::vector<unsigned char> Lz4Pack(const std::vector<unsigned char>& in) {
  constexpr std::size_t kMinMatch = 4;
  constexpr std::size_t kWindow = 65535;  // the farthest an offset reaches
  // The format's end: the last 5 bytes are literals, and no match starts in
  // the last 12, so that decoders may copy in wide steps.
  constexpr std::size_t kEndLiterals = 5;
  constexpr std::size_t kLastMatchStart = 12;
  constexpr int kChainDepth = 256;
  const std::size_t n = in.size();
  std::vector<unsigned char> out;

  std::vector<std::int64_t> head(std::size_t{1} << 16, -1), prev(n, -1);
  auto hash = [&](std::size_t p) {
    std::uint32_t v;
    std::memcpy(&v, in.data() + p, 4);
    return (v * 2654435761u) >> 16;
  };
  auto insert = [&](std::size_t p) {
    const auto h = hash(p);
    prev[p] = head[h];
    head[h] = static_cast<std::int64_t>(p);
  };
  // The longest earlier match for position p, before p itself is inserted.
  auto longest = [&](std::size_t p, std::size_t& offset) {
    std::size_t best = 0;
    const std::size_t limit = n - kEndLiterals - p;
    int depth = kChainDepth;
    for (std::int64_t c = head[hash(p)]; c >= 0 && p - static_cast<std::size_t>(c) <= kWindow &&
                                         depth-- > 0;
         c = prev[static_cast<std::size_t>(c)]) {
      const std::size_t from = static_cast<std::size_t>(c);
      std::size_t len = 0;
      while (len < limit && in[from + len] == in[p + len]) ++len;
      if (len >= kMinMatch && len > best) {
        best = len;
        offset = p - from;
      }
    }
    return best;
  };
  auto count = [&](std::size_t extra) {  // a length past 15, in bytes of 255
    for (; extra >= 255; extra -= 255) out.push_back(255);
    out.push_back(static_cast<unsigned char>(extra));
  };
  auto emit = [&](std::size_t from, std::size_t to, std::size_t match, std::size_t offset) {
    const std::size_t literals = to - from;
    const std::size_t rest = match == 0 ? 0 : match - kMinMatch;
    out.push_back(static_cast<unsigned char>((literals < 15 ? literals : 15) << 4 |
                                             (rest < 15 ? rest : 15)));
    if (literals >= 15) count(literals - 15);
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(from),
               in.begin() + static_cast<std::ptrdiff_t>(to));
    if (match == 0) return;  // the last sequence: literals only
    out.push_back(static_cast<unsigned char>(offset & 0xff));
    out.push_back(static_cast<unsigned char>(offset >> 8));
    if (rest >= 15) count(rest - 15);
  };

  const std::size_t last = n > kLastMatchStart ? n - kLastMatchStart : 0;
  std::size_t anchor = 0, p = 0;
  while (p < last) {
    std::size_t offset = 0;
    const std::size_t len = longest(p, offset);
    insert(p);
    if (len < kMinMatch) {
      ++p;
      continue;
    }
    std::size_t later = 0;
    if (p + 1 < last && longest(p + 1, later) > len) {
      ++p;  // this byte goes out as a literal; the longer match is taken next
      continue;
    }
    emit(anchor, p, len, offset);
    for (std::size_t q = p + 1; q < p + len && q < last; ++q) insert(q);
    p += len;
    anchor = p;
  }
  emit(anchor, n, 0, 0);
  return out;
}

}  // namespace brenvale::tools

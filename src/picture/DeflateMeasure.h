// How much a zlib stream inflates to, measured without inflating it: the PNG
// budget (PngBudget.h) asks this of every stream a decoder would inflate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brenvale {

// How much a zlib stream, split over `count` pieces, inflates to, measured
// up to `limit` without writing it out.
struct Piece {
  const unsigned char* data;
  std::size_t size;
};
struct Inflated {
  enum Status { kComplete, kOver, kMalformed, kCut } status = kComplete;
  std::uint64_t bytes = 0;  // so far: more than `limit` when kOver
};
Inflated InflatedSize(const Piece* pieces, std::size_t count, std::uint64_t limit);

}  // namespace brenvale

// Fuzz target: the picture decoders the launchers and the brand command
// share (BMP, ICO, PNG with its budget) on any bytes, with the budgets as
// oracles, and the budget's zlib measure against zlib's own inflater.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/Bitmap.h"
#include "picture/PngBudget.h"
#include "png/Png.h"

namespace brenvale::fuzz {
namespace {

void CheckImage(const Image& img, int maxSide) {
  if (img.width <= 0 || img.height <= 0 || img.width > maxSide || img.height > maxSide) {
    __builtin_trap();
  }
  if (img.pixels.size() != static_cast<std::size_t>(img.width) * img.height * img.depth) {
    __builtin_trap();
  }
}

// What zlib makes of `data` as a zlib stream, up to `limit` bytes out, as
// InflatedSize tells it (its header checked the same way, the Adler-32 sum,
// which the measure does not read, left out).
Inflated::Status ZlibSays(const unsigned char* data, std::size_t size, std::uint64_t limit,
                          std::uint64_t& out) {
  out = 0;
  if (size < 2) return Inflated::kCut;
  const unsigned cmf = data[0], flg = data[1];
  if ((cmf & 15) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20) != 0) {
    return Inflated::kMalformed;
  }
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) __builtin_trap();
  z.next_in = const_cast<Bytef*>(data + 2);
  z.avail_in = static_cast<uInt>(size - 2);
  static unsigned char sink[1 << 16];
  Inflated::Status status = Inflated::kCut;
  for (;;) {
    z.next_out = sink;
    z.avail_out = sizeof sink;
    const int r = inflate(&z, Z_NO_FLUSH);
    if (z.total_out > limit) {
      status = Inflated::kOver;
      break;
    }
    if (r == Z_STREAM_END) {
      status = Inflated::kComplete;
      break;
    }
    if (r == Z_DATA_ERROR) {
      status = Inflated::kMalformed;
      break;
    }
    if (r == Z_BUF_ERROR || (r == Z_OK && z.avail_in == 0 && z.avail_out != 0)) break;
    if (r != Z_OK) __builtin_trap();
  }
  out = z.total_out;
  inflateEnd(&z);
  return status;
}

// The measure may call a stream malformed before zlib does: zlib reads a
// dynamic block's code lengths through an empty code-length code as zeros
// until the block's code, which then has no end-of-block, fails, and runs out
// of bytes first where the stream is short. Past the bytes, the measure reads
// zero bits; given those, zlib must find the stream malformed too.
bool NoWayOn(Inflated::Status measured, Inflated::Status zlib, const unsigned char* data,
             std::size_t size, std::uint64_t limit) {
  if (measured != Inflated::kMalformed || zlib != Inflated::kCut) return false;
  std::vector<unsigned char> padded(data, data + size);
  padded.resize(size + 4096, 0);
  std::uint64_t made = 0;
  return ZlibSays(padded.data(), padded.size(), limit, made) == Inflated::kMalformed;
}

}  // namespace

int FuzzPictures(const std::uint8_t* data, std::size_t size) {
  if (auto bmp = DecodeBmp(data, size)) CheckImage(*bmp, kMaxPictureSide);
  const auto entries = ReadIcoDirectory(data, size);
  const std::vector<Image> icons = DecodeIco(data, size);
  if (!entries && !icons.empty()) __builtin_trap();
  if (icons.size() > kMaxIconEntries) __builtin_trap();
  for (const Image& i : icons) CheckImage(i, kMaxIconSide);
  if (auto png = DecodePng(data, size)) {
    CheckImage(*png, kMaxPictureSide);
    if (!PngWithinBudget(data, size)) __builtin_trap();  // decoded past the budget
  }
  // The measure and zlib agree on every stream: how it ends and how much it makes.
  constexpr std::uint64_t kLimit = 1u << 20;
  const Piece whole{data, size};
  const Inflated measured = InflatedSize(&whole, 1, kLimit);
  std::uint64_t made = 0;
  const Inflated::Status zlib = ZlibSays(data, size, kLimit, made);
  if (measured.status != zlib && !NoWayOn(measured.status, zlib, data, size, kLimit)) {
    __builtin_trap();
  }
  if (zlib == Inflated::kComplete && measured.bytes != made) __builtin_trap();
  // Split anywhere, the stream measures the same.
  if (size > 2) {
    const Piece halves[2] = {{data, size / 3}, {data + size / 3, size - size / 3}};
    const Inflated split = InflatedSize(halves, 2, kLimit);
    if (split.status != measured.status || split.bytes != measured.bytes) __builtin_trap();
  }
  return 0;
}

}  // namespace brenvale::fuzz

#ifdef BRENVALE_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brenvale::fuzz::FuzzPictures(data, size);
  return 0;
}
#endif

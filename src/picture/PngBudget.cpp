// The walk over a PNG file's chunks: its header's size, and each stream that
// a decoder would inflate measured (DeflateMeasure.h) against its budget.
#include "picture/PngBudget.h"

#include <cstring>
#include <optional>
#include <vector>

#include "picture/Bitmap.h"

namespace brenvale {
namespace {

std::uint32_t BigEndian32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// One refusal, put together out of line: the checks run in the launchers,
// where every byte of code is read from the disc at each start.
[[gnu::noinline]] bool Refuse(std::string* refusal, const char* text, std::uint64_t n = 0,
                              const char* tail = nullptr) {
  if (refusal != nullptr) {
    *refusal = text;
    if (tail != nullptr) *refusal += std::to_string(n) + tail;
  }
  return false;
}

// One chunk of a PNG file: its type, and its body of `length` bytes.
struct Chunk {
  const unsigned char* type = nullptr;
  const unsigned char* body = nullptr;
  std::uint32_t length = 0;
  bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The chunk at `at` (its length, type and CRC there), `at` moved past it;
// false where it runs past the end of the file.
bool NextChunk(const unsigned char* data, std::size_t size, std::size_t& at, Chunk& chunk) {
  const std::uint32_t length = BigEndian32(data + at);
  if (length > 0x7FFFFFFFu || length > size - at - 12) return false;
  chunk.type = data + at + 4;
  chunk.body = data + at + 8;
  chunk.length = length;
  at += 12 + static_cast<std::size_t>(length);
  return true;
}

// The IHDR chunk, which comes first: `need`, the bytes its pixel stream
// inflates to, or false with the refusal said.
bool ReadHeader(const Chunk& chunk, std::uint64_t& need, std::string* refusal) {
  if (!chunk.Is("IHDR") || chunk.length != 13) {
    return Refuse(refusal, "damaged PNG: it does not begin with IHDR");
  }
  const unsigned char* body = chunk.body;
  const std::uint32_t w = BigEndian32(body), h = BigEndian32(body + 4);
  if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
    return Refuse(refusal, "PNG of no size, or wider or taller than ", kMaxPictureSide, " pixels");
  }
  need = PngPixelStreamSize(w, h, body[8], body[9], body[12]);
  if (need == 0 || body[10] != 0 || body[11] != 0) {
    return Refuse(refusal, "damaged PNG: its header names no kind of picture PNG has");
  }
  return true;
}

// The zlib stream of a chunk that decoders may inflate (zTXt, iCCP, a
// compressed iTXt): keyword, NUL, then (iTXt) a flag, the method, a language
// tag and a translated keyword. None for another chunk, for one not
// compressed, and for one whose fields run to its end.
std::optional<Piece> CompressedStream(const Chunk& chunk) {
  const bool text = chunk.Is("zTXt"), profile = chunk.Is("iCCP"), international = chunk.Is("iTXt");
  if (!text && !profile && !international) return std::nullopt;
  const unsigned char* end = chunk.body + chunk.length;
  const unsigned char* p =
      static_cast<const unsigned char*>(std::memchr(chunk.body, 0, chunk.length));
  if (p == nullptr) return std::nullopt;
  ++p;
  // Only method 0 is zlib; no decoder inflates another.
  if (international) {
    if (end - p < 2 || p[0] != 1 || p[1] != 0) return std::nullopt;  // not compressed
    p += 2;
    for (int field = 0; field < 2 && p != nullptr; ++field) {
      p = static_cast<const unsigned char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
      if (p != nullptr) ++p;
    }
    if (p == nullptr) return std::nullopt;
  } else {
    if (p == end || *p != 0) return std::nullopt;
    ++p;
  }
  return Piece{p, static_cast<std::size_t>(end - p)};
}

// One compressed text or colour-profile stream, measured against what is
// left of the budget they share; `metadata` is what they have spent so far.
bool MetadataWithin(const Piece& stream, std::uint64_t& metadata, std::string* refusal) {
  const Inflated r = InflatedSize(&stream, 1, kPngMetadataBudget - metadata);
  if (r.status == Inflated::kOver) {
    return Refuse(refusal, "PNG whose text and colour-profile chunks inflate to more than ",
                  kPngMetadataBudget >> 20, " MiB");
  }
  if (r.status == Inflated::kMalformed) {
    return Refuse(refusal, "damaged PNG: a compressed text or colour-profile chunk is malformed");
  }
  metadata += r.bytes;
  return true;
}

// The pixel stream, over all the IDAT chunks, against what the header's size needs.
bool PixelsWithin(const std::vector<Piece>& pixels, std::uint64_t need, std::string* refusal) {
  const Inflated r = InflatedSize(pixels.data(), pixels.size(), PngPixelStreamBudget(need));
  if (r.status == Inflated::kOver) {
    return Refuse(refusal, "damaged PNG: its pixels inflate to more than the ", need,
                  " bytes its size needs");
  }
  if (r.status == Inflated::kMalformed) {
    return Refuse(refusal, "damaged PNG: its pixel data is not a valid zlib stream");
  }
  return true;
}

}  // namespace

std::uint64_t PngPixelStreamSize(std::uint32_t width, std::uint32_t height, int bitDepth,
                                 int colourType, int interlace) {
  int samples = 0;
  switch (colourType) {
    case 0: samples = 1; break;
    case 2: samples = 3; break;
    case 3: samples = 1; break;
    case 4: samples = 2; break;
    case 6: samples = 4; break;
    default: return 0;
  }
  const bool depthFits = colourType == 0   ? (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 ||
                                              bitDepth == 8 || bitDepth == 16)
                         : colourType == 3 ? (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 ||
                                              bitDepth == 8)
                                           : (bitDepth == 8 || bitDepth == 16);
  if (!depthFits || width == 0 || height == 0 || interlace < 0 || interlace > 1) return 0;
  const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(samples) * bitDepth;
  const auto rows = [&](std::uint64_t w, std::uint64_t h) -> std::uint64_t {
    if (w == 0 || h == 0) return 0;
    return h * (1 + (w * bitsPerPixel + 7) / 8);
  };
  if (interlace == 0) return rows(width, height);
  // Adam7: each pass's columns and rows start at an offset and step by a stride.
  static constexpr int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  static constexpr int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  std::uint64_t total = 0;
  for (int p = 0; p < 7; ++p) {
    const std::uint64_t w = width > static_cast<std::uint32_t>(kStart[p][0])
                                ? (width - kStart[p][0] + kStep[p][0] - 1) / kStep[p][0]
                                : 0;
    const std::uint64_t h = height > static_cast<std::uint32_t>(kStart[p][1])
                                ? (height - kStart[p][1] + kStep[p][1] - 1) / kStep[p][1]
                                : 0;
    total += rows(w, h);
  }
  return total;
}

std::uint64_t PngPixelStreamBudget(std::uint64_t need) {
  return need + need / 16 + 1024;
}

bool PngWithinBudget(const unsigned char* data, std::size_t size, std::string* refusal) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return Refuse(refusal, "not a PNG file");
  std::vector<Piece> pixels;
  std::uint64_t need = 0, metadata = 0;
  bool header = false;
  for (std::size_t at = 8; at + 12 <= size;) {
    Chunk chunk;
    if (!NextChunk(data, size, at, chunk)) {
      return Refuse(refusal, "damaged PNG: a chunk runs past the end of the file");
    }
    if (!header) {
      if (!ReadHeader(chunk, need, refusal)) return false;
      header = true;
    } else if (chunk.Is("IEND")) {
      break;
    } else if (chunk.Is("IDAT")) {
      pixels.push_back({chunk.body, chunk.length});
    } else if (const std::optional<Piece> stream = CompressedStream(chunk)) {
      if (!MetadataWithin(*stream, metadata, refusal)) return false;
    }
  }
  if (!header) return Refuse(refusal, "damaged PNG: it does not begin with IHDR");
  return PixelsWithin(pixels, need, refusal);
}

}  // namespace brenvale

// The zlib streams are measured with a small inflater of their Huffman codes
// alone: a back reference counts its length, so no window and no output are
// kept, and the work is the compressed bytes' and at most the budget's.
#include "picture/PngBudget.h"

#include <cstring>
#include <optional>
#include <vector>

#include "picture/Bitmap.h"

namespace brenvale {
namespace {

// Bits as deflate packs them, least significant first, across the pieces.
// Past the last byte come zero bits; using any of them marks the stream cut.
class BitReader {
 public:
  BitReader(const Piece* pieces, std::size_t count) : pieces_(pieces), count_(count) {}

  std::uint32_t Peek(int k) {
    while (n_ < k) {
      unsigned char byte = 0;
      if (NextByte(byte)) {
        buf_ |= static_cast<std::uint64_t>(byte) << n_;
      } else {
        padded_ += 8;
      }
      n_ += 8;
    }
    return static_cast<std::uint32_t>(buf_ & ((std::uint64_t{1} << k) - 1));
  }
  void Drop(int k) {
    buf_ >>= k;
    n_ -= k;
    if (n_ < padded_) cut_ = true, padded_ = n_;
  }
  std::uint32_t Bits(int k) {
    if (k == 0) return 0;
    const std::uint32_t v = Peek(k);
    Drop(k);
    return v;
  }
  void AlignToByte() { Drop(n_ % 8); }
  // `bytes` whole bytes, from a byte boundary; how many there were.
  std::uint64_t Skip(std::uint64_t bytes) {
    std::uint64_t skipped = 0;
    while (skipped < bytes && n_ - padded_ >= 8) Drop(8), ++skipped;
    while (skipped < bytes && piece_ < count_) {
      const std::size_t left = pieces_[piece_].size - at_;
      const std::uint64_t want = bytes - skipped;
      const std::size_t take = want < left ? static_cast<std::size_t>(want) : left;
      at_ += take, skipped += take;
      if (at_ == pieces_[piece_].size) ++piece_, at_ = 0;
    }
    if (skipped < bytes) cut_ = true;
    return skipped;
  }
  bool Cut() const { return cut_; }

 private:
  bool NextByte(unsigned char& byte) {
    while (piece_ < count_ && at_ == pieces_[piece_].size) ++piece_, at_ = 0;
    if (piece_ == count_) return false;
    byte = pieces_[piece_].data[at_++];
    return true;
  }

  const Piece* pieces_;
  std::size_t count_, piece_ = 0, at_ = 0;
  std::uint64_t buf_ = 0;
  int n_ = 0, padded_ = 0;
  bool cut_ = false;
};

constexpr int kFastBits = 9;

// A canonical Huffman code: the symbols by code length, and a table that
// decodes codes of up to kFastBits bits in one look.
struct Huffman {
  std::uint16_t count[16] = {};
  std::uint16_t symbol[320] = {};
  std::uint16_t fast[1 << kFastBits] = {};  // length << 9 | symbol; 0 for a longer code
};

// False for lengths zlib refuses too: more codes than there are bit
// patterns, or fewer, except for no code at all or a single one-bit code.
bool Build(Huffman& h, const unsigned char* lengths, int n, bool lengthCode = false) {
  std::memset(h.count, 0, sizeof h.count);
  for (int i = 0; i < n; ++i) ++h.count[lengths[i]];
  h.count[0] = 0;
  int left = 1, longest = 0;
  for (int len = 1; len <= 15; ++len) {
    left = (left << 1) - h.count[len];
    if (left < 0) return false;
    if (h.count[len] != 0) longest = len;
  }
  if (longest != 0 && left > 0 && (lengthCode || longest != 1)) return false;
  std::uint16_t offsets[16] = {};
  for (int len = 1; len < 15; ++len) offsets[len + 1] = offsets[len] + h.count[len];
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0) h.symbol[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
  }
  std::memset(h.fast, 0, sizeof h.fast);
  unsigned code = 0, index = 0;
  for (int len = 1; len <= kFastBits; ++len) {
    for (unsigned k = 0; k < h.count[len]; ++k, ++code) {
      unsigned reversed = 0;
      for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
      for (unsigned j = reversed; j < (1u << kFastBits); j += 1u << len) {
        h.fast[j] = static_cast<std::uint16_t>(len << 9 | h.symbol[index + k]);
      }
    }
    index += h.count[len];
    code <<= 1;
  }
  return true;
}

// The next symbol, or -1 for a bit pattern that is no code.
int Decode(BitReader& in, const Huffman& h) {
  const std::uint32_t bits = in.Peek(15);
  if (const std::uint16_t e = h.fast[bits & ((1u << kFastBits) - 1)]) {
    in.Drop(e >> 9);
    return e & 511;
  }
  int code = 0, first = 0, index = 0;
  for (int len = 1; len <= 15; ++len) {
    code |= (bits >> (len - 1)) & 1;
    const int count = h.count[len];
    if (code - count < first) {
      in.Drop(len);
      return h.symbol[index + (code - first)];
    }
    index += count, first += count;
    first <<= 1, code <<= 1;
  }
  return -1;
}

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                           15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr unsigned char kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The code lengths of a dynamic block's two codes.
bool ReadDynamicCodes(BitReader& in, Huffman& literals, Huffman& distances) {
  static constexpr unsigned char kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
  const int nlen = static_cast<int>(in.Bits(5)) + 257;
  const int ndist = static_cast<int>(in.Bits(5)) + 1;
  const int ncode = static_cast<int>(in.Bits(4)) + 4;
  if (nlen > 286 || ndist > 30) return false;
  unsigned char lengths[320] = {};
  for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = static_cast<unsigned char>(in.Bits(3));
  Huffman lengthCode;
  if (!Build(lengthCode, lengths, 19, true)) return false;
  std::memset(lengths, 0, sizeof lengths);
  for (int i = 0; i < nlen + ndist;) {
    const int symbol = Decode(in, lengthCode);
    if (symbol < 0 || in.Cut()) return false;
    if (symbol < 16) {
      lengths[i++] = static_cast<unsigned char>(symbol);
      continue;
    }
    unsigned char value = 0;
    int repeat = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + static_cast<int>(in.Bits(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(in.Bits(3));
    } else {
      repeat = 11 + static_cast<int>(in.Bits(7));
    }
    if (i + repeat > nlen + ndist) return false;
    while (repeat-- > 0) lengths[i++] = value;
  }
  if (lengths[256] == 0) return false;  // no code ends the block
  return Build(literals, lengths, nlen) && Build(distances, lengths + nlen, ndist);
}

const Huffman& FixedLiterals() {
  static const Huffman h = [] {
    unsigned char lengths[288];
    for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    Huffman out;
    Build(out, lengths, 288);
    return out;
  }();
  return h;
}
const Huffman& FixedDistances() {
  static const Huffman h = [] {
    unsigned char lengths[32];  // codes 30 and 31 are no distance
    std::memset(lengths, 5, sizeof lengths);
    Huffman out;
    Build(out, lengths, 32);
    return out;
  }();
  return h;
}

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

Inflated InflatedSize(const Piece* pieces, std::size_t count, std::uint64_t limit) {
  BitReader in(pieces, count);
  Inflated r;
  const auto finish = [&](Inflated::Status status) {
    r.status = in.Cut() && status != Inflated::kOver ? Inflated::kCut : status;
    return r;
  };
  const std::uint32_t cmf = in.Bits(8), flg = in.Bits(8);
  if (in.Cut()) return finish(Inflated::kCut);
  if ((cmf & 15) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20) != 0) {
    return finish(Inflated::kMalformed);
  }
  Huffman literals, distances;
  for (bool last = false; !last;) {
    last = in.Bits(1) != 0;
    const std::uint32_t type = in.Bits(2);
    if (type == 0) {
      in.AlignToByte();
      const std::uint32_t length = in.Bits(16), inverse = in.Bits(16);
      if (in.Cut()) return finish(Inflated::kCut);
      if (length != (~inverse & 0xFFFFu)) return finish(Inflated::kMalformed);
      r.bytes += in.Skip(length);
    } else if (type == 3) {
      return finish(Inflated::kMalformed);
    } else {
      if (type == 2 && !ReadDynamicCodes(in, literals, distances)) {
        return finish(Inflated::kMalformed);
      }
      const Huffman& lit = type == 1 ? FixedLiterals() : literals;
      const Huffman& dist = type == 1 ? FixedDistances() : distances;
      for (;;) {
        int symbol = Decode(in, lit);
        if (in.Cut()) return finish(Inflated::kCut);
        if (symbol < 0) return finish(Inflated::kMalformed);
        if (symbol < 256) {
          ++r.bytes;
        } else if (symbol == 256) {
          break;
        } else {
          symbol -= 257;
          if (symbol >= 29) return finish(Inflated::kMalformed);
          const std::uint32_t length = kLengthBase[symbol] + in.Bits(kLengthExtra[symbol]);
          const int d = Decode(in, dist);
          if (d < 0 || d >= 30) return finish(Inflated::kMalformed);
          const std::uint32_t distance = kDistanceBase[d] + in.Bits(kDistanceExtra[d]);
          if (in.Cut()) return finish(Inflated::kCut);
          if (distance > r.bytes) return finish(Inflated::kMalformed);
          r.bytes += length;
        }
        if (r.bytes > limit) return finish(Inflated::kOver);
      }
    }
    if (r.bytes > limit) return finish(Inflated::kOver);
    if (in.Cut()) return finish(Inflated::kCut);
  }
  return finish(Inflated::kComplete);
}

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

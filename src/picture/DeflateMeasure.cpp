// The zlib streams are measured with a small inflater of their Huffman codes
// alone: a back reference counts its length, so no window and no output are
// kept, and the work is the compressed bytes' and at most the budget's.
#include "picture/DeflateMeasure.h"

#include <cstring>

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

// A stored block: its length, then as many bytes, skipped.
Inflated::Status StoredBlock(BitReader& in, std::uint64_t& bytes) {
  in.AlignToByte();
  const std::uint32_t length = in.Bits(16), inverse = in.Bits(16);
  if (in.Cut()) return Inflated::kCut;
  if (length != (~inverse & 0xFFFFu)) return Inflated::kMalformed;
  bytes += in.Skip(length);
  return Inflated::kComplete;
}

// A block of Huffman codes, up to its end code: a literal counts one byte, a
// back reference its length; kOver as soon as `bytes` passes `limit`.
Inflated::Status CodedBlock(BitReader& in, const Huffman& literals, const Huffman& distances,
                            std::uint64_t limit, std::uint64_t& bytes) {
  for (;;) {
    int symbol = Decode(in, literals);
    if (in.Cut()) return Inflated::kCut;
    if (symbol < 0) return Inflated::kMalformed;
    if (symbol < 256) {
      ++bytes;
    } else if (symbol == 256) {
      return Inflated::kComplete;
    } else {
      symbol -= 257;
      if (symbol >= 29) return Inflated::kMalformed;
      const std::uint32_t length = kLengthBase[symbol] + in.Bits(kLengthExtra[symbol]);
      const int d = Decode(in, distances);
      if (d < 0 || d >= 30) return Inflated::kMalformed;
      const std::uint32_t distance = kDistanceBase[d] + in.Bits(kDistanceExtra[d]);
      if (in.Cut()) return Inflated::kCut;
      if (distance > bytes) return Inflated::kMalformed;
      bytes += length;
    }
    if (bytes > limit) return Inflated::kOver;
  }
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
    Inflated::Status status = Inflated::kMalformed;  // type 3, or codes no decoder builds
    if (type == 0) {
      status = StoredBlock(in, r.bytes);
    } else if (type == 1) {
      status = CodedBlock(in, FixedLiterals(), FixedDistances(), limit, r.bytes);
    } else if (type == 2 && ReadDynamicCodes(in, literals, distances)) {
      status = CodedBlock(in, literals, distances, limit, r.bytes);
    }
    if (status != Inflated::kComplete) return finish(status);
    if (r.bytes > limit) return finish(Inflated::kOver);
    if (in.Cut()) return finish(Inflated::kCut);
  }
  return finish(Inflated::kComplete);
}

}  // namespace brenvale

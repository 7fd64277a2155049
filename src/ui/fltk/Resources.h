// The artwork and the faces built into the program (generated from
// resources/ by the build): the artwork packed with zlib, the faces as LZ4
// blocks, which unpack many times faster; and their unpacking.
#pragma once

#include <cstddef>
#include <vector>

namespace brenvale::resources {

enum class Packing { kStored, kZlib, kLz4 };

// One carried file: its bytes as packed, their number, and the size unpacked.
struct Packed {
  const unsigned char* bytes;
  std::size_t size;
  std::size_t unpacked;
  Packing packing;
};

extern const Packed kBackground;       // background.bmp
extern const Packed kIcon;             // brenvale.ico
extern const Packed kSansRegularFace;  // the faces, TrueType
extern const Packed kSansBoldFace;
extern const Packed kDescriptionFace;

// The file's bytes, as they are where stored, else unpacked into `buffer`;
// empty if they do not unpack to the size recorded.
struct Bytes {
  const unsigned char* data;
  std::size_t size;
};
Bytes Unpack(const Packed& file, std::vector<unsigned char>& buffer);
// The same, always into a buffer of their own.
std::vector<unsigned char> Unpack(const Packed& file);
// Unpacks the file into the `size` bytes at `out` (a memory file's mapping,
// say), which must be its size unpacked; false where it does not unpack.
bool UnpackInto(const Packed& file, unsigned char* out, std::size_t size);

// What fontconfig reads of each face, in the text form of its pattern.
extern const char kSansRegularPattern[];
extern const char kSansBoldPattern[];
extern const char kDescriptionPattern[];

// What GDI spaces and renders a face's lines by: the em in font units, the
// OS/2 table's usWinAscent and usWinDescent, and the gasp table's ranges
// (up to `maxPpem`, its `behaviour` bits: 1 grid-fit, 2 grey levels).
struct FaceMetrics {
  unsigned unitsPerEm, winAscent, winDescent;
  struct Range {
    unsigned maxPpem, behaviour;
  } gasp[8];
  unsigned gaspCount;
};
extern const FaceMetrics kSansRegularMetrics;
extern const FaceMetrics kSansBoldMetrics;
extern const FaceMetrics kDescriptionMetrics;

}  // namespace brenvale::resources

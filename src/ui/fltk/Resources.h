// The artwork and the faces built into the program (generated from
// resources/ by the build), the artwork packed with zlib, and their unpacking.
#pragma once

#include <cstddef>
#include <vector>

namespace brenvale::resources {

// One carried file: its bytes packed with zlib, their number, and the size
// unpacked; an unpacked size of 0 says the bytes are stored as they are.
struct Packed {
  const unsigned char* bytes;
  std::size_t size;
  std::size_t unpacked;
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

// What fontconfig reads of each face, in the text form of its pattern.
extern const char kSansRegularPattern[];
extern const char kSansBoldPattern[];
extern const char kDescriptionPattern[];

}  // namespace brenvale::resources

// A PE image made by hand, as a linker lays one out, and a version resource
// as windres compiles it: the fixtures of the tests of the resource writer
// and of the brand command, independent of the Windows cross build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace brenvale::test::handmade {

using Bytes = std::vector<unsigned char>;

// Reads the low byte first and checks no bounds, so callers make sure that both bytes exist. The
// result is 32 bits wide and unsigned, which lets U32 shift the upper half by 16 without touching
// a sign bit.
inline std::uint32_t U16(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}
inline std::uint32_t U32(const Bytes& b, std::size_t at) {
  return U16(b, at) | (U16(b, at + 2) << 16);
}
// Stores the low 16 bits and drops the rest; Put32 relies on that when it passes the whole value
// for the lower half.
inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<unsigned char>(v), b[at + 1] = static_cast<unsigned char>(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v), Put16(b, at + 2, v >> 16);
}
inline Bytes Text(const std::string& s) {
  return {s.begin(), s.end()};
}
// Rounds up to a multiple of a, which must not be zero: 0x201 with 0x200 gives 0x400, while 0 and
// exact multiples stay as they are.
inline std::uint32_t Align(std::uint32_t v, std::uint32_t a) {
  return (v + a - 1) / a * a;
}

// ------------------------------------------------ a hand-made PE image

constexpr std::size_t kCoff = 0x44;
// The four-byte PE signature at 0x40 and the 20-byte COFF header at 0x44 end here.
constexpr std::size_t kOptional = 0x58;
// Sections start at multiples of the first in memory and of the second in the file, so a section's
// two positions differ.
constexpr std::uint32_t kSectionAlignment = 0x1000, kFileAlignment = 0x200;
constexpr std::uint32_t kData = 0x40000040;  // initialized data, readable

// The name goes into an 8-byte header field without a length check, so keep it to 8 characters.
struct SectionSpec {
  std::string name;
  Bytes bytes;
  std::uint32_t characteristics = kData;
};
// Sections are laid out in the order given, in the file and in memory. The overlay follows the
// last one and no header mentions it, as with data appended to a finished exe.
struct ImageSpec {
  bool plus = false;
  std::vector<SectionSpec> sections;
  Bytes overlay;
};

// PE32+ widens the four stack and heap sizes to 8 bytes each, which moves the directories 16 bytes
// further on.
inline std::size_t Directories(bool plus) {
  return kOptional + (plus ? 112 : 96);
}
// The optional header ends with 16 directories of 8 bytes: 96 + 128 is 0xE0, and 112 + 128 is
// 0xF0.
inline std::size_t SectionTable(bool plus) {
  return kOptional + (plus ? 0xF0 : 0xE0);
}
// A section header is 40 bytes, so in a PE32 image the second one is at 0x138 + 40 = 0x160.
inline std::size_t Header(bool plus, std::size_t index) {
  return SectionTable(plus) + 40 * index;
}
// The headers a linker writes, with each section at the next aligned place
// and the resource and relocation directories over .rsrc and .reloc.
inline Bytes MakeImage(const ImageSpec& spec) {
  const bool plus = spec.plus;
  // The header area is filled with zeros, and fields not set below stay zero. Its size must match
  // the SizeOfHeaders written further down, and it has room for 17 section headers in either
  // format.
  Bytes img(0x400, 0);
  img[0] = 'M', img[1] = 'Z';
  // The DOS header's pointer to the PE signature.
  Put32(img, 0x3C, 0x40);
  img[0x40] = 'P', img[0x41] = 'E';
  Put16(img, kCoff, plus ? 0x8664 : 0x14C);
  Put16(img, kCoff + 2, static_cast<std::uint32_t>(spec.sections.size()));
  Put16(img, kCoff + 16, plus ? 0xF0 : 0xE0);
  Put16(img, kCoff + 18, plus ? 0x22 : 0x102);
  Put16(img, kOptional, plus ? 0x20B : 0x10B);
  Put32(img, kOptional + 16, 0x1000);  // entry point
  Put32(img, kOptional + 32, kSectionAlignment);
  Put32(img, kOptional + 36, kFileAlignment);
  Put16(img, kOptional + 40, 6);  // operating system and subsystem 6.0
  Put16(img, kOptional + 48, 6);
  Put32(img, kOptional + 60, 0x400);  // SizeOfHeaders
  Put16(img, kOptional + 68, 2);      // GUI
  // The number of directories, stored directly before the first of them.
  Put32(img, kOptional + (plus ? 108 : 92), 16);
  // The headers occupy the first 0x1000 bytes of memory, so the first section starts after them.
  std::uint32_t va = kSectionAlignment, initialized = 0;
  for (std::size_t i = 0; i < spec.sections.size(); ++i) {
    const SectionSpec& s = spec.sections[i];
    const std::size_t h = Header(plus, i);
    std::copy(s.name.begin(), s.name.end(), img.begin() + h);
    // The header gets both sizes: 0x234 bytes of data give a virtual size of 0x234 and a raw size
    // of 0x400.
    const auto raw = Align(static_cast<std::uint32_t>(s.bytes.size()), kFileAlignment);
    Put32(img, h + 8, static_cast<std::uint32_t>(s.bytes.size()));
    Put32(img, h + 12, va);
    Put32(img, h + 16, raw);
    // The section's data is appended below, so the current size is its file offset. It is a
    // multiple of 0x200 because the headers and each earlier section end on one; this must be read
    // before the insert.
    Put32(img, h + 20, static_cast<std::uint32_t>(img.size()));
    Put32(img, h + 36, s.characteristics);
    if (s.characteristics & 0x40) initialized += raw;
    // Entries 2 and 5 are the resource and base relocation directories; each holds an address in
    // memory and the unpadded size.
    for (auto [name, dir] : {std::pair{".rsrc", 2}, {".reloc", 5}}) {
      if (s.name == name) {
        Put32(img, Directories(plus) + 8 * dir, va);
        Put32(img, Directories(plus) + 8 * dir + 4, static_cast<std::uint32_t>(s.bytes.size()));
      }
    }
    img.insert(img.end(), s.bytes.begin(), s.bytes.end());
    img.resize(img.size() + raw - s.bytes.size(), 0);
    // Memory moves in steps of 0x1000, whatever the file padding. An empty section adds nothing,
    // so the next one would get the same address.
    va += Align(static_cast<std::uint32_t>(s.bytes.size()), kSectionAlignment);
  }
  Put32(img, kOptional + 8, initialized);
  // After the loop, va is the end of the last section rounded up, which is SizeOfImage: a single
  // section of 0x234 bytes gives 0x2000.
  Put32(img, kOptional + 56, va);
  img.insert(img.end(), spec.overlay.begin(), spec.overlay.end());
  return img;
}

// i686-w64-mingw32-windres -O res of:
//   1 VERSIONINFO FILEVERSION 1,2,0,0 PRODUCTVERSION 1,2,0,0 FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
//   FILEFLAGS 0 FILEOS VOS_NT_WINDOWS32 FILETYPE VFT_APP FILESUBTYPE 0
//   BEGIN BLOCK "StringFileInfo" BEGIN BLOCK "040904B0" BEGIN
//     VALUE "FileDescription", "Old menu"  VALUE "ProductName", "Old"  VALUE "ProductVersion",
//     "1.2"
//   END END BLOCK "VarFileInfo" BEGIN VALUE "Translation", 0x0409, 1200 END END
// (the resource's data, without the .res file's header).
inline const Bytes kWindresVersion = {
    0x6c, 0x01, 0x34, 0x00, 0x00, 0x00, 0x56, 0x00, 0x53, 0x00, 0x5f, 0x00, 0x56, 0x00, 0x45, 0x00,
    0x52, 0x00, 0x53, 0x00, 0x49, 0x00, 0x4f, 0x00, 0x4e, 0x00, 0x5f, 0x00, 0x49, 0x00, 0x4e, 0x00,
    0x46, 0x00, 0x4f, 0x00, 0x00, 0x00, 0x00, 0x00, 0xbd, 0x04, 0xef, 0xfe, 0x00, 0x00, 0x01, 0x00,
    0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x3f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xcc, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x53, 0x00, 0x74, 0x00, 0x72, 0x00, 0x69, 0x00, 0x6e, 0x00, 0x67, 0x00, 0x46, 0x00,
    0x69, 0x00, 0x6c, 0x00, 0x65, 0x00, 0x49, 0x00, 0x6e, 0x00, 0x66, 0x00, 0x6f, 0x00, 0x00, 0x00,
    0xa8, 0x00, 0x00, 0x00, 0x01, 0x00, 0x30, 0x00, 0x34, 0x00, 0x30, 0x00, 0x39, 0x00, 0x30, 0x00,
    0x34, 0x00, 0x42, 0x00, 0x30, 0x00, 0x00, 0x00, 0x3a, 0x00, 0x09, 0x00, 0x01, 0x00, 0x46, 0x00,
    0x69, 0x00, 0x6c, 0x00, 0x65, 0x00, 0x44, 0x00, 0x65, 0x00, 0x73, 0x00, 0x63, 0x00, 0x72, 0x00,
    0x69, 0x00, 0x70, 0x00, 0x74, 0x00, 0x69, 0x00, 0x6f, 0x00, 0x6e, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x4f, 0x00, 0x6c, 0x00, 0x64, 0x00, 0x20, 0x00, 0x6d, 0x00, 0x65, 0x00, 0x6e, 0x00, 0x75, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x04, 0x00, 0x01, 0x00, 0x50, 0x00, 0x72, 0x00, 0x6f, 0x00,
    0x64, 0x00, 0x75, 0x00, 0x63, 0x00, 0x74, 0x00, 0x4e, 0x00, 0x61, 0x00, 0x6d, 0x00, 0x65, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x4f, 0x00, 0x6c, 0x00, 0x64, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x04, 0x00,
    0x01, 0x00, 0x50, 0x00, 0x72, 0x00, 0x6f, 0x00, 0x64, 0x00, 0x75, 0x00, 0x63, 0x00, 0x74, 0x00,
    0x56, 0x00, 0x65, 0x00, 0x72, 0x00, 0x73, 0x00, 0x69, 0x00, 0x6f, 0x00, 0x6e, 0x00, 0x00, 0x00,
    0x31, 0x00, 0x2e, 0x00, 0x32, 0x00, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00, 0x01, 0x00, 0x56, 0x00,
    0x61, 0x00, 0x72, 0x00, 0x46, 0x00, 0x69, 0x00, 0x6c, 0x00, 0x65, 0x00, 0x49, 0x00, 0x6e, 0x00,
    0x66, 0x00, 0x6f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x00, 0x04, 0x00, 0x00, 0x00, 0x54, 0x00,
    0x72, 0x00, 0x61, 0x00, 0x6e, 0x00, 0x73, 0x00, 0x6c, 0x00, 0x61, 0x00, 0x74, 0x00, 0x69, 0x00,
    0x6f, 0x00, 0x6e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x04, 0xb0, 0x04,
};

// A walk of a version resource that insists on every length adding up:
// each block's path ("VS_VERSION_INFO/StringFileInfo/040904B0/ProductName")
// with its value bytes.
inline bool Walk(const Bytes& b, std::size_t at, std::size_t end, const std::u16string& parent,
                 std::map<std::u16string, Bytes>& out) {
  // A block starts on a multiple of four with three 16-bit numbers: its length, its value's length
  // and its type. The bounds test for these six bytes comes before the first read, and the length
  // must stay inside the parent.
  if (at % 4 != 0 || at + 6 > end || U16(b, at) < 6 || at + U16(b, at) > end) return false;
  const std::size_t blockEnd = at + U16(b, at);
  // Text values (type 1) count UTF-16 units and binary ones count bytes, so a length of 9 means 18
  // bytes of text.
  const std::size_t valueBytes = U16(b, at + 2) * (U16(b, at + 4) == 1 ? 2 : 1);
  std::u16string key;
  std::size_t p = at + 6;
  for (; p + 2 <= blockEnd && U16(b, p) != 0; p += 2)
    key.push_back(static_cast<char16_t>(U16(b, p)));
  // Skips the key's terminator and the padding: a 15-character key in a block at 0 ends at 38, and
  // its value starts at 40.
  p = Align(static_cast<std::uint32_t>(p + 2), 4);
  // Tested only when there is a value, because the padding after the key may carry p past the end
  // of a block without one.
  if (valueBytes != 0 && p + valueBytes > blockEnd) return false;
  const std::u16string path = parent.empty() ? key : parent + u"/" + key;
  // Should a path occur twice, the later value replaces the earlier.
  out[path] = valueBytes ? Bytes(b.begin() + p, b.begin() + p + valueBytes) : Bytes{};
  // Children fill the rest of the block. Padding may put p beyond the end, which ends the loop
  // just as well.
  for (p = Align(static_cast<std::uint32_t>(p + valueBytes), 4); p < blockEnd;) {
    const std::size_t child = p;
    if (!Walk(b, child, blockEnd, path, out)) return false;
    // A child's length leaves out the padding after it: one of 58 bytes puts the next 60 further
    // on. Walk has accepted the child, so its length is at least 6 and the loop moves forward.
    p = Align(static_cast<std::uint32_t>(child + U16(b, child)), 4);
  }
  return true;
}
inline std::map<std::u16string, Bytes> Blocks(const Bytes& b) {
  std::map<std::u16string, Bytes> out;
  // The outermost length must equal the whole size, so trailing bytes fail too. A failure is
  // recorded but does not stop the test, and the map then holds the blocks read up to that point.
  EXPECT_TRUE(b.size() >= 6 && U16(b, 0) == b.size() && Walk(b, 0, b.size(), u"", out));
  return out;
}
// Low byte first with a two-byte terminator, the form in which Walk returns a text value whose
// length counts the terminator.
inline Bytes Utf16z(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) b.push_back(static_cast<unsigned char>(c)), b.push_back(c >> 8);
  b.push_back(0), b.push_back(0);
  return b;
}

}  // namespace brenvale::test::handmade

// The headers of a PE image (PE32 or PE32+): the structures as tables of
// named fields, and the headers read from an image's bytes once every offset
// and count in them has been checked against the image's size. Read only:
// what the rewrite changes it writes through the same fields (PeRewrite.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "brand/PeFields.h"

namespace brenvale::pe {

// The MS-DOS stub's header; e_lfanew is where the PE signature is.
struct DosHeader {
  static constexpr std::size_t kSize = 64;
  static constexpr Field Magic{0x00, 2};
  static constexpr std::uint16_t kMagic = 'M' | ('Z' << 8);
  static constexpr Field NewHeader{0x3C, 4};
};

// "PE\0\0", then IMAGE_FILE_HEADER.
constexpr std::size_t kSignatureSize = 4;
// Whether the signature is at `at`, which the caller has checked lies inside `b`.
inline bool IsPeSignature(const Bytes& b, std::uint64_t at) {
  return b[at] == 'P' && b[at + 1] == 'E' && b[at + 2] == 0 && b[at + 3] == 0;
}

struct FileHeader {
  static constexpr std::size_t kSize = 20;
  static constexpr Field NumberOfSections{2, 2};
  static constexpr Field PointerToSymbolTable{8, 4};
  static constexpr Field SizeOfOptionalHeader{16, 2};
  static constexpr Field Characteristics{18, 2};
  static constexpr std::uint16_t kExecutableImage = 0x0002, kDll = 0x2000;
};

// IMAGE_OPTIONAL_HEADER32 and 64: the same up to SizeOfStackReserve, where
// PE32+ widens four fields, so the directory count lies further on.
struct OptionalHeader {
  static constexpr std::uint16_t kMagic32 = 0x10B, kMagic64 = 0x20B;
  static constexpr Field Magic{0, 2};
  static constexpr Field SizeOfInitializedData{8, 4};
  static constexpr Field SectionAlignment{32, 4};
  static constexpr Field FileAlignment{36, 4};
  static constexpr Field SizeOfImage{56, 4};
  static constexpr Field SizeOfHeaders{60, 4};
  static constexpr Field CheckSum{64, 4};
  static constexpr Field NumberOfRvaAndSizes32{92, 4};
  static constexpr Field NumberOfRvaAndSizes64{108, 4};
  static constexpr std::uint32_t kMaxDirectories = 16;
};

// IMAGE_DATA_DIRECTORY, an entry of the table that follows the optional header.
struct DataDirectory {
  static constexpr std::size_t kSize = 8;
  static constexpr Field VirtualAddress{0, 4};  // a file offset for the certificate table
  static constexpr Field Size{4, 4};
};
constexpr int kResourceDirectory = 2;
constexpr int kCertificateDirectory = 4;
constexpr int kRelocationDirectory = 5;
constexpr int kDebugDirectory = 6;
extern const char* const kDirectoryNames[OptionalHeader::kMaxDirectories];

// IMAGE_SECTION_HEADER.
struct SectionHeader {
  static constexpr std::size_t kSize = 40;
  static constexpr Field Name{0, 8};
  static constexpr Field VirtualSize{8, 4};
  static constexpr Field VirtualAddress{12, 4};
  static constexpr Field SizeOfRawData{16, 4};
  static constexpr Field PointerToRawData{20, 4};
  // PointerToRelocations, PointerToLinenumbers and their counts: 0 in an image.
  static constexpr Field ObjectFileFields{24, 12};
  static constexpr Field Characteristics{36, 4};
  static constexpr std::uint32_t kInitializedData = 0x00000040u;
  static constexpr std::uint32_t kMemRead = 0x40000000u;
};

struct Section {
  std::size_t header = 0;  // file offset of its section header
  std::string name;
  std::uint32_t virtualSize = 0, virtualAddress = 0, sizeOfRawData = 0, pointerToRawData = 0;
  std::uint32_t characteristics = 0;

  // Linkers leave VirtualSize 0 in some old images; the loader then maps the raw size.
  std::uint64_t Span() const { return virtualSize != 0 ? virtualSize : sizeOfRawData; }
  // Where its bytes end in the file; a section without raw data (.bss) has
  // none, whatever its PointerToRawData says, and the loader reads none.
  std::uint64_t RawEnd() const {
    return sizeOfRawData == 0 ? 0 : static_cast<std::uint64_t>(pointerToRawData) + sizeOfRawData;
  }
  bool Contains(std::uint64_t rva) const {
    return rva >= virtualAddress && rva < virtualAddress + Span();
  }
};

// Where the headers lie in the file, and the fields the reader and the rewrite use.
struct Headers {
  std::size_t fileHeader = 0, optionalHeader = 0;
  bool plus = false;
  std::uint16_t numberOfSections = 0;
  std::uint32_t pointerToSymbolTable = 0;
  std::size_t sectionTable = 0;
  std::uint32_t sectionAlignment = 0, fileAlignment = 0, sizeOfHeaders = 0;
  std::uint32_t directoryCount = 0;
  std::size_t directories = 0;
  std::vector<Section> sections;

  std::size_t DirectoryEntry(int i) const {
    return directories + DataDirectory::kSize * static_cast<std::size_t>(i);
  }
  std::size_t SectionTableEnd() const {
    return sectionTable + SectionHeader::kSize * sections.size();
  }
};

struct Directory {
  std::uint32_t rva = 0, size = 0;
  bool Present() const { return rva != 0 && size != 0; }
};

// False with `error` set when the bytes are no PE image or its headers do
// not fit in them.
bool ParseHeaders(const Bytes& image, Headers& h, std::string& error);

// Data directory `i`, empty when the image has fewer.
Directory GetDirectory(const Bytes& image, const Headers& h, int i);

// The section whose addresses hold `rva`, or nullptr.
const Section* SectionAt(const Headers& h, std::uint32_t rva);

// The bytes the file holds for a section: its raw data, no more than its
// virtual size (the rest is not mapped from the file) and no more than the file has.
std::uint64_t FileBytesOf(const Section& s, std::size_t fileSize);

std::string Hex(std::uint64_t v);

inline bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

}  // namespace brenvale::pe

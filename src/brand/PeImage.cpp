// The headers are read in the order the loader finds them: the DOS header
// names the PE signature, the file header sizes the optional header, the
// optional header counts the data directories, and the section table follows.
// Each step checks that what it reads lies inside the bytes before the next
// one reads at an offset taken from it.
#include "brand/PeImage.h"

#include <algorithm>

namespace brenvale::pe {

// Reads a PE image's headers into a Headers value of offsets, counts and sections, then answers
// lookups from it: a data directory's entry, the section that holds an RVA, the file bytes behind
// a section. ParseHeaders must have succeeded before GetDirectory is called, because that reads
// the image without a bounds check of its own. The names here stand in data directory order, so
// index 2 is the resource directory.
const char* const kDirectoryNames[OptionalHeader::kMaxDirectories] = {
    "export", "import",       "resource",   "exception", "certificate", "base relocation",
    "debug",  "architecture", "global ptr", "TLS",       "load config", "bound import",
    "IAT",    "delay import", "CLR",        "reserved"};

namespace {

bool ReadFileHeader(const Bytes& image, Headers& h, std::string& error) {
  if (image.size() < DosHeader::kSize || Get(image, 0, DosHeader::Magic) != DosHeader::kMagic) {
    return Fail(error, "not a PE image: no MZ header");
  }
  // Held in 64 bits so the sum below cannot wrap: 0xfffffff0 plus the 24 bytes of signature and
  // file header would come out as 8 in 32 bits and pass the check.
  const std::uint64_t pe = Get(image, 0, DosHeader::NewHeader);
  if (pe + kSignatureSize + FileHeader::kSize > image.size()) {
    return Fail(error, "not a PE image: the PE header is past the end");
  }
  if (!IsPeSignature(image, pe)) {
    return Fail(error, "not a PE image: no PE signature");
  }
  h.fileHeader = static_cast<std::size_t>(pe + kSignatureSize);
  h.numberOfSections =
      static_cast<std::uint16_t>(Get(image, h.fileHeader, FileHeader::NumberOfSections));
  h.pointerToSymbolTable = Get(image, h.fileHeader, FileHeader::PointerToSymbolTable);
  h.optionalHeader = h.fileHeader + FileHeader::kSize;
  return true;
}

bool ReadOptionalHeader(const Bytes& image, Headers& h, std::string& error) {
  const std::size_t optionalSize = Get(image, h.fileHeader, FileHeader::SizeOfOptionalHeader);
  const std::size_t at = h.optionalHeader;
  // Only the magic has to fit at this point, since it decides which layout the rest is measured
  // by.
  if (at + optionalSize > image.size() || optionalSize < OptionalHeader::Magic.End()) {
    return Fail(error, "not a PE image: the optional header is cut short");
  }
  const std::uint32_t magic = Get(image, at, OptionalHeader::Magic);
  if (magic != OptionalHeader::kMagic32 && magic != OptionalHeader::kMagic64) {
    return Fail(error, "not a PE image: unknown optional header magic " + Hex(magic));
  }
  h.plus = magic == OptionalHeader::kMagic64;
  // The count sits at a different offset in PE32 and PE32+. It is the last field before the
  // directories, so once its end fits, the alignments and header size read below fit too.
  const Field count =
      h.plus ? OptionalHeader::NumberOfRvaAndSizes64 : OptionalHeader::NumberOfRvaAndSizes32;
  if (optionalSize < count.End()) {
    return Fail(error, "not a PE image: the optional header is cut short");
  }
  h.sectionAlignment = Get(image, at, OptionalHeader::SectionAlignment);
  h.fileAlignment = Get(image, at, OptionalHeader::FileAlignment);
  h.sizeOfHeaders = Get(image, at, OptionalHeader::SizeOfHeaders);
  h.directoryCount = Get(image, at, count);
  h.directories = at + count.End();
  // The directories must end within the declared size. A PE32 header of 224 bytes has them at 96,
  // and 16 of 8 bytes each end exactly at 224.
  if (h.directoryCount > OptionalHeader::kMaxDirectories ||
      h.directories + DataDirectory::kSize * h.directoryCount > at + optionalSize) {
    return Fail(error, "malformed PE image: " + std::to_string(h.directoryCount) +
                           " data directories do not fit the optional header");
  }
  // Placed by the declared size, not by the end of the directories, so bytes between the two are
  // skipped.
  h.sectionTable = at + optionalSize;
  return true;
}

// Does no bounds check; ReadSectionTable has checked the whole table before calling it.
Section ReadSectionHeader(const Bytes& image, std::size_t header) {
  Section s;
  s.header = header;
  // A name that fills the field has no terminating zero, so the width ends the loop as well.
  for (std::size_t k = 0; k < SectionHeader::Name.width && image[header + k] != 0; ++k) {
    s.name.push_back(static_cast<char>(image[header + k]));
  }
  s.virtualSize = Get(image, header, SectionHeader::VirtualSize);
  s.virtualAddress = Get(image, header, SectionHeader::VirtualAddress);
  s.sizeOfRawData = Get(image, header, SectionHeader::SizeOfRawData);
  s.pointerToRawData = Get(image, header, SectionHeader::PointerToRawData);
  s.characteristics = Get(image, header, SectionHeader::Characteristics);
  return s;
}

bool ReadSectionTable(const Bytes& image, Headers& h, std::string& error) {
  if (h.sectionTable + SectionHeader::kSize * h.numberOfSections > image.size()) {
    return Fail(error, "malformed PE image: the section table is past the end");
  }
  for (std::size_t i = 0; i < h.numberOfSections; ++i) {
    h.sections.push_back(ReadSectionHeader(image, h.sectionTable + SectionHeader::kSize * i));
  }
  return true;
}

}  // namespace

// Give it a fresh Headers: sections are appended, so a reused one would keep the old entries.
// After a failure `h` may be partly filled.
bool ParseHeaders(const Bytes& image, Headers& h, std::string& error) {
  return ReadFileHeader(image, h, error) && ReadOptionalHeader(image, h, error) &&
         ReadSectionTable(image, h, error);
}

// An index the image does not count gives an empty Directory; a negative one turns into a huge
// unsigned number and ends the same way.
Directory GetDirectory(const Bytes& image, const Headers& h, int i) {
  if (static_cast<std::uint32_t>(i) >= h.directoryCount) return {};
  return {Get(image, h.DirectoryEntry(i), DataDirectory::VirtualAddress),
          Get(image, h.DirectoryEntry(i), DataDirectory::Size)};
}

// The first match in table order wins. The pointer leads into h.sections, so it lasts only while
// that vector is unchanged.
const Section* SectionAt(const Headers& h, std::uint32_t rva) {
  for (const Section& s : h.sections) {
    if (s.Contains(rva)) return &s;
  }
  return nullptr;
}

// Raw data is padded to the file alignment, so the virtual size, when set, cuts the padding off:
// raw 0x400 with virtual 0x310 gives 0x310, or 0x200 if the file ends that far in.
std::uint64_t FileBytesOf(const Section& s, std::size_t fileSize) {
  std::uint64_t n = s.sizeOfRawData;
  if (s.virtualSize != 0) n = std::min<std::uint64_t>(n, s.virtualSize);
  // Must precede the subtraction below, which would wrap for a section that starts past the end.
  if (s.pointerToRawData >= fileSize) return 0;
  return std::min<std::uint64_t>(n, fileSize - s.pointerToRawData);
}

std::string Hex(std::uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  // The body runs once even for zero, giving "0x0"; digits come lowest first, so each goes in at
  // the front.
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v != 0);
  return "0x" + s;
}

}  // namespace brenvale::pe

// The rewrite of an image with new resources: the .rsrc section is rebuilt in
// place and only what nothing else can point at (.reloc) moves behind it, so
// the rest of the image stays byte for byte what the linker made. Every
// assumption the move relies on is checked first, and an image that breaks
// one is refused with the reason: the section table, the sizes in the
// optional header and the checksum are then written for the new layout.
#include <algorithm>

#include "brand/PeImage.h"
#include "brand/PeResourceTree.h"
#include "brand/PeResources.h"

namespace brenvale::pe {
namespace {

// IMAGE_DEBUG_DIRECTORY: where one piece of debug data lies.
struct DebugDirectoryEntry {
  static constexpr std::size_t kSize = 28;
  static constexpr Field SizeOfData{16, 4};
  static constexpr Field AddressOfRawData{20, 4};
  static constexpr Field PointerToRawData{24, 4};
};

// IMAGE_BASE_RELOCATION: a page's block of 16-bit entries, the type in the
// top four bits and the offset in the page below.
struct BaseRelocationBlock {
  static constexpr std::size_t kSize = 8;
  static constexpr Field VirtualAddress{0, 4};
  static constexpr Field SizeOfBlock{4, 4};
  static constexpr std::size_t kEntrySize = 2;
};

bool Refuse(std::string& error, std::string text) {
  return Fail(error, "cannot rewrite: " + std::move(text));
}

bool IsPowerOfTwo(std::uint32_t v) {
  return v != 0 && (v & (v - 1)) == 0;
}

// What the rewrite keeps and what it moves, found while checking the image.
struct Plan {
  std::optional<std::size_t> rsrc;                 // the resource section, when there is one
  std::uint64_t overlayStart = 0, overlayEnd = 0;  // bytes after the sections, kept
  std::uint64_t movedRva = 0, movedFile = 0;       // where the rewritten part starts
  Directory relocations;
};

// The headers the rewrite changes in place, and the alignments it lays out by.
bool CheckHeaders(const Headers& h, std::string& error) {
  if (h.pointerToSymbolTable != 0)
    return Refuse(error, "the image has a COFF symbol table (strip it)");
  if (!IsPowerOfTwo(h.fileAlignment) || !IsPowerOfTwo(h.sectionAlignment) ||
      h.fileAlignment > 0x10000 || h.sectionAlignment < h.fileAlignment) {
    return Refuse(error, "unusable section alignment " + Hex(h.sectionAlignment) +
                             " / file alignment " + Hex(h.fileAlignment));
  }
  if (h.directoryCount <= kResourceDirectory) return Refuse(error, "no resource data directory");
  if (h.sections.empty()) return Refuse(error, "the image has no sections");
  // The section headers are rewritten in place, so they must lie inside the headers.
  if (h.SectionTableEnd() > h.sizeOfHeaders) {
    return Refuse(error, "the section table is not inside SizeOfHeaders");
  }
  return true;
}

// The section layout the rewrite relies on: addresses ascending, each
// section's bytes inside the file and after the headers.
bool CheckSections(const Bytes& image, const Headers& h, Plan& plan, std::string& error) {
  std::uint64_t rawEnd = h.sizeOfHeaders;
  for (std::size_t i = 0; i < h.sections.size(); ++i) {
    const Section& s = h.sections[i];
    if (s.virtualAddress % h.sectionAlignment != 0) {
      return Refuse(error, "section " + s.name + " is not aligned in memory");
    }
    if (i > 0 && s.virtualAddress < h.sections[i - 1].virtualAddress + h.sections[i - 1].Span()) {
      return Refuse(error, "section " + s.name + " is out of address order");
    }
    if (s.sizeOfRawData != 0) {
      if (s.RawEnd() > image.size()) {
        return Refuse(error, "the bytes of section " + s.name + " are past the end of the file");
      }
      if (s.pointerToRawData < h.sizeOfHeaders) {
        return Refuse(error, "the bytes of section " + s.name + " overlap the headers");
      }
      rawEnd = std::max(rawEnd, s.RawEnd());
    }
  }
  plan.overlayStart = std::min<std::uint64_t>(rawEnd, image.size());
  return true;
}

// Which section holds the resources; it must hold nothing else, and only
// .reloc may follow it.
bool FindResourceSection(const Bytes& image, const Headers& h, Plan& plan, std::string& error) {
  const Directory resDir = GetDirectory(image, h, kResourceDirectory);
  if (resDir.Present()) {
    for (std::size_t i = 0; i < h.sections.size(); ++i) {
      if (h.sections[i].Contains(resDir.rva)) plan.rsrc = i;
    }
    if (!plan.rsrc) return Refuse(error, "the resource directory is in no section");
    if (h.sections[*plan.rsrc].virtualAddress != resDir.rva) {
      return Refuse(
          error, "the resources share section " + h.sections[*plan.rsrc].name + " with other data");
    }
  } else {
    for (std::size_t i = 0; i < h.sections.size(); ++i) {
      if (h.sections[i].name == ".rsrc") plan.rsrc = i;
    }
  }
  const std::size_t firstMoved = plan.rsrc ? *plan.rsrc : h.sections.size();
  for (std::size_t i = firstMoved + 1; i < h.sections.size(); ++i) {
    if (h.sections[i].name != ".reloc") {
      return Refuse(error, "section " + h.sections[i].name +
                               " follows .rsrc and cannot be moved (only .reloc can)");
    }
  }
  return true;
}

// The moved part starts at .rsrc; the sections before it keep every byte,
// the ones from it on must lie after them in the file.
bool MoveFromResourceSection(const Headers& h, Plan& plan, std::string& error) {
  const std::size_t rsrc = *plan.rsrc;
  plan.movedRva = h.sections[rsrc].virtualAddress;
  plan.movedFile = h.sizeOfHeaders;
  for (std::size_t i = 0; i < rsrc; ++i) {
    if (h.sections[i].sizeOfRawData != 0) {
      plan.movedFile = std::max(plan.movedFile, h.sections[i].RawEnd());
    }
  }
  for (std::size_t i = rsrc; i < h.sections.size(); ++i) {
    const Section& s = h.sections[i];
    if (s.sizeOfRawData != 0 && s.pointerToRawData < plan.movedFile) {
      return Refuse(error,
                    "the bytes of section " + s.name + " lie before those of earlier sections");
    }
  }
  if (h.sections[rsrc].sizeOfRawData != 0) plan.movedFile = h.sections[rsrc].pointerToRawData;
  return true;
}

// Without .rsrc, a new one goes after the last section, and its header after the table.
bool MoveToNewSection(const Bytes& image, const Headers& h, Plan& plan, std::string& error) {
  const Section& last = h.sections.back();
  plan.movedRva = AlignUp(last.virtualAddress + last.Span(), h.sectionAlignment);
  plan.movedFile = plan.overlayStart;
  const std::uint64_t tableEnd = h.SectionTableEnd();
  std::uint64_t firstRaw = h.sizeOfHeaders;
  for (const Section& s : h.sections) {
    if (s.sizeOfRawData != 0) firstRaw = std::min<std::uint64_t>(firstRaw, s.pointerToRawData);
  }
  // The new header goes right after the table: inside the headers, before
  // any section's bytes, and over bytes of the file that are all zero.
  bool room = tableEnd + SectionHeader::kSize <= std::min<std::uint64_t>(firstRaw, image.size());
  for (std::uint64_t i = tableEnd; room && i < tableEnd + SectionHeader::kSize; ++i) {
    room = image[static_cast<std::size_t>(i)] == 0;
  }
  if (!room) return Refuse(error, "no room in the headers for one more section header");
  return true;
}

// The file offset of what `d` addresses, or false when it does not lie whole
// in the file's bytes of one section.
bool FileOffsetOf(const Bytes& image, const Headers& h, Directory d, std::uint64_t& start) {
  const Section* s = SectionAt(h, d.rva);
  const std::uint64_t within = s ? d.rva - s->virtualAddress : 0;
  if (s == nullptr || within + d.size > FileBytesOf(*s, image.size())) return false;
  start = s->pointerToRawData + within;
  return true;
}

// Base relocations patch addresses in other sections; one that patches the
// moved part of the image would patch the wrong bytes after the move.
bool CheckRelocations(const Bytes& image, const Headers& h, Directory relocations,
                      std::uint64_t movedFrom, std::string& error) {
  std::uint64_t start64 = 0;
  if (!FileOffsetOf(image, h, relocations, start64)) {
    return Fail(error, "malformed PE image: the base relocations are outside the file's sections");
  }
  const std::size_t start = static_cast<std::size_t>(start64);
  std::uint64_t at = 0;
  while (at + BaseRelocationBlock::kSize <= relocations.size) {
    const std::size_t block = start + static_cast<std::size_t>(at);
    const std::uint32_t page = Get(image, block, BaseRelocationBlock::VirtualAddress);
    const std::uint32_t blockSize = Get(image, block, BaseRelocationBlock::SizeOfBlock);
    if (blockSize < BaseRelocationBlock::kSize || at + blockSize > relocations.size) {
      return Fail(error, "malformed PE image: a base relocation block of " +
                             std::to_string(blockSize) + " bytes");
    }
    for (std::uint64_t e = at + BaseRelocationBlock::kSize;
         e + BaseRelocationBlock::kEntrySize <= at + blockSize;
         e += BaseRelocationBlock::kEntrySize) {
      const std::uint16_t entry = U16(image, start + e);
      // Type 0 entries only pad a block.
      if ((entry >> 12) != 0 && page + static_cast<std::uint64_t>(entry & 0xFFF) >= movedFrom) {
        return Fail(error, "cannot rewrite: a base relocation patches RVA " +
                               Hex(page + (entry & 0xFFF)) +
                               ", in the part of the image that moves");
      }
    }
    at += blockSize;
  }
  return true;
}

// Debug data is found by file offset and RVA; either one in the moved part
// would point at the wrong bytes afterwards.
bool CheckDebugDirectory(const Bytes& image, const Headers& h, Directory debug,
                         std::uint64_t movedRva, std::uint64_t movedFile, std::string& error) {
  std::uint64_t start = 0;
  if (!FileOffsetOf(image, h, debug, start)) {
    return Fail(error, "malformed PE image: the debug directory is outside the file's sections");
  }
  for (std::uint64_t at = 0; at + DebugDirectoryEntry::kSize <= debug.size;
       at += DebugDirectoryEntry::kSize) {
    const std::size_t entry = static_cast<std::size_t>(start + at);
    const std::uint32_t size = Get(image, entry, DebugDirectoryEntry::SizeOfData);
    const std::uint32_t rva = Get(image, entry, DebugDirectoryEntry::AddressOfRawData);
    const std::uint32_t file = Get(image, entry, DebugDirectoryEntry::PointerToRawData);
    if (size == 0) continue;
    if ((rva != 0 && rva + static_cast<std::uint64_t>(size) > movedRva) ||
        (file != 0 && file + static_cast<std::uint64_t>(size) > movedFile)) {
      return Fail(error, "cannot rewrite: the debug directory points into bytes that move");
    }
  }
  return true;
}

// Nothing but the resource and relocation directories may point at what moves.
bool CheckPointersIntoMoved(const Bytes& image, const Headers& h, Plan& plan, std::string& error) {
  for (std::uint32_t i = 0; i < h.directoryCount; ++i) {
    const Directory d = GetDirectory(image, h, static_cast<int>(i));
    if (!d.Present() || i == kCertificateDirectory) continue;
    const bool ownsMoved =
        i == kResourceDirectory || (i == kRelocationDirectory && SectionAt(h, d.rva) != nullptr &&
                                    SectionAt(h, d.rva)->name == ".reloc");
    if (!ownsMoved && d.rva + static_cast<std::uint64_t>(d.size) > plan.movedRva) {
      return Refuse(error, "the " + std::string(kDirectoryNames[i]) +
                               " directory points into the part of the image that moves");
    }
    if (i == kDebugDirectory &&
        !CheckDebugDirectory(image, h, d, plan.movedRva, plan.movedFile, error)) {
      return false;
    }
  }
  plan.relocations = GetDirectory(image, h, kRelocationDirectory);
  return !plan.relocations.Present() ||
         CheckRelocations(image, h, plan.relocations, plan.movedRva, error);
}

// The bytes after the sections are kept but for a signature, the certificate
// table, addressed by file offset: it cannot stay valid.
void KeepOverlay(const Bytes& image, const Headers& h, Plan& plan, bool* droppedSignature) {
  plan.overlayEnd = image.size();
  const Directory certificate = GetDirectory(image, h, kCertificateDirectory);
  if (certificate.rva != 0 || certificate.size != 0) {
    if (droppedSignature) *droppedSignature = true;
    if (certificate.rva >= plan.overlayStart &&
        certificate.rva + static_cast<std::uint64_t>(certificate.size) == image.size()) {
      plan.overlayEnd = certificate.rva;
    }
  }
}

// The sections after the rewrite: .rsrc at the moved part's start, then each .reloc.
struct Layout {
  std::vector<Section> sections;
  std::vector<const Section*> oldOf;  // each one's section before, nullptr for a new .rsrc
  std::size_t rsrc = 0;
  std::uint32_t oldRsrcRaw = 0;
  std::uint64_t newRsrcRaw = 0;
  std::uint64_t sizeOfImage = 0, fileEnd = 0;
};

Layout PlaceResourceSection(const Headers& h, const Plan& plan, std::size_t treeSize) {
  Layout l;
  l.sections = h.sections;
  for (const Section& s : h.sections) l.oldOf.push_back(&s);
  if (!plan.rsrc) {
    Section s;
    s.header = h.sectionTable + SectionHeader::kSize * l.sections.size();
    s.name = ".rsrc";
    s.characteristics = SectionHeader::kInitializedData | SectionHeader::kMemRead;
    l.sections.push_back(s);
    l.oldOf.push_back(nullptr);
  }
  l.rsrc = plan.rsrc ? *plan.rsrc : l.sections.size() - 1;
  Section& r = l.sections[l.rsrc];
  l.oldRsrcRaw = r.sizeOfRawData;
  r.virtualAddress = static_cast<std::uint32_t>(plan.movedRva);
  r.virtualSize = static_cast<std::uint32_t>(treeSize);
  r.pointerToRawData = static_cast<std::uint32_t>(AlignUp(plan.movedFile, h.fileAlignment));
  l.newRsrcRaw = AlignUp(treeSize, h.fileAlignment);
  r.sizeOfRawData = static_cast<std::uint32_t>(l.newRsrcRaw);
  return l;
}

bool LayOut(const Headers& h, const Plan& plan, std::size_t treeSize, Layout& l,
            std::string& error) {
  l = PlaceResourceSection(h, plan, treeSize);
  // A section without file bytes (pointer 0) takes no room in the file.
  std::uint64_t fileCursor = l.sections[l.rsrc].RawEnd();
  for (std::size_t i = l.rsrc + 1; i < l.sections.size(); ++i) {
    const Section& prev = l.sections[i - 1];
    const std::uint64_t va = AlignUp(prev.virtualAddress + prev.Span(), h.sectionAlignment);
    const std::uint64_t raw = AlignUp(fileCursor, h.fileAlignment);
    if (va > 0xFFFFFFFFu || raw > 0xFFFFFFFFu) return Refuse(error, "the image would be too large");
    l.sections[i].virtualAddress = static_cast<std::uint32_t>(va);
    if (l.sections[i].sizeOfRawData != 0) {
      l.sections[i].pointerToRawData = static_cast<std::uint32_t>(raw);
      fileCursor = l.sections[i].RawEnd();
    } else {
      l.sections[i].pointerToRawData = 0;
    }
  }
  const Section& last = l.sections.back();
  l.sizeOfImage = AlignUp(last.virtualAddress + last.Span(), h.sectionAlignment);
  for (const Section& s : l.sections) l.fileEnd = std::max(l.fileEnd, s.RawEnd());
  if (l.sizeOfImage > 0xFFFFFFFFu ||
      l.fileEnd + (plan.overlayEnd - plan.overlayStart) > 0xFFFFFFFFu) {
    return Refuse(error, "the image would be too large");
  }
  return true;
}

// The new file's bytes: everything before the moved part, the tree, each
// moved section's bytes at its new place, and the overlay.
Bytes Assemble(const Bytes& image, const Plan& plan, const Layout& l, const Bytes& tree) {
  Bytes out(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(
                                               std::min(plan.movedFile, plan.overlayStart)));
  out.resize(static_cast<std::size_t>(l.fileEnd), 0);
  std::copy(tree.begin(), tree.end(), out.begin() + l.sections[l.rsrc].pointerToRawData);
  for (std::size_t i = l.rsrc + 1; i < l.sections.size(); ++i) {
    const Section& old = *l.oldOf[i];
    if (old.sizeOfRawData == 0) continue;
    std::copy(image.begin() + old.pointerToRawData,
              image.begin() + static_cast<std::ptrdiff_t>(old.RawEnd()),
              out.begin() + l.sections[i].pointerToRawData);
  }
  out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(plan.overlayStart),
             image.begin() + static_cast<std::ptrdiff_t>(plan.overlayEnd));
  return out;
}

void WriteSectionTable(Bytes& out, const Headers& h, const Plan& plan, const Layout& l) {
  for (const Section& s : l.sections) {
    for (std::size_t k = 0; k < SectionHeader::Name.width; ++k) {
      out[s.header + k] = k < s.name.size() ? static_cast<unsigned char>(s.name[k]) : 0;
    }
    Set(out, s.header, SectionHeader::VirtualSize, s.virtualSize);
    Set(out, s.header, SectionHeader::VirtualAddress, s.virtualAddress);
    Set(out, s.header, SectionHeader::SizeOfRawData, s.sizeOfRawData);
    Set(out, s.header, SectionHeader::PointerToRawData, s.pointerToRawData);
    if (&s == &l.sections[l.rsrc] && !plan.rsrc) {
      const Field f = SectionHeader::ObjectFileFields;
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(s.header + f.offset), f.width, 0);
      Set(out, s.header, SectionHeader::Characteristics, s.characteristics);
    }
  }
  Set(out, h.fileHeader, FileHeader::NumberOfSections,
      static_cast<std::uint32_t>(l.sections.size()));
}

void WriteDirectories(Bytes& out, const Headers& h, const Plan& plan, const Layout& l,
                      std::size_t treeSize) {
  const std::size_t resources = h.DirectoryEntry(kResourceDirectory);
  Set(out, resources, DataDirectory::VirtualAddress, l.sections[l.rsrc].virtualAddress);
  Set(out, resources, DataDirectory::Size, static_cast<std::uint32_t>(treeSize));
  if (plan.relocations.Present()) {
    for (std::size_t i = l.rsrc + 1; i < l.sections.size(); ++i) {
      if (l.oldOf[i]->Contains(plan.relocations.rva)) {
        Set(out, h.DirectoryEntry(kRelocationDirectory), DataDirectory::VirtualAddress,
            plan.relocations.rva - l.oldOf[i]->virtualAddress + l.sections[i].virtualAddress);
      }
    }
  }
  if (h.directoryCount > kCertificateDirectory) {
    Set(out, h.DirectoryEntry(kCertificateDirectory), DataDirectory::VirtualAddress, 0);
    Set(out, h.DirectoryEntry(kCertificateDirectory), DataDirectory::Size, 0);
  }
}

// SizeOfImage, SizeOfInitializedData for the new .rsrc, and the checksum last.
void WriteSizes(Bytes& out, const Headers& h, const Layout& l) {
  const std::size_t optional = h.optionalHeader;
  Set(out, optional, OptionalHeader::SizeOfImage, static_cast<std::uint32_t>(l.sizeOfImage));
  if (l.sections[l.rsrc].characteristics & SectionHeader::kInitializedData) {
    const std::int64_t initialized =
        static_cast<std::int64_t>(Get(out, optional, OptionalHeader::SizeOfInitializedData)) +
        static_cast<std::int64_t>(l.newRsrcRaw) - l.oldRsrcRaw;
    Set(out, optional, OptionalHeader::SizeOfInitializedData,
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(initialized, 0, 0xFFFFFFFFll)));
  }
  Set(out, optional, OptionalHeader::CheckSum, PeChecksum(out));
}

// The checks and the plan of the move, in the order the reasons are given.
bool PlanRewrite(const Bytes& image, const Headers& h, Plan& plan, std::string& error) {
  if (!CheckHeaders(h, error) || !CheckSections(image, h, plan, error) ||
      !FindResourceSection(image, h, plan, error)) {
    return false;
  }
  const bool moved =
      plan.rsrc ? MoveFromResourceSection(h, plan, error) : MoveToNewSection(image, h, plan, error);
  if (!moved) return false;
  // Sections all empty at address 0 would put the tree there, and a resource
  // directory at RVA 0 is read as none: the copy would lose every resource.
  if (plan.movedRva == 0) return Refuse(error, "the resources would be at RVA 0, which names none");
  // Past 32 bits the address would be cut short where it is written, and
  // the tree would land at another, RVA 0 among them.
  if (plan.movedRva > 0xFFFFFFFFu) return Refuse(error, "the image would be too large");
  // The headers are in the file: a SizeOfHeaders past its end would place
  // the rewritten part there, padding the copy with that many zeros.
  if (plan.movedFile > image.size()) {
    return Refuse(error, "SizeOfHeaders " + Hex(h.sizeOfHeaders) + " reaches past the end of the file");
  }
  return CheckPointersIntoMoved(image, h, plan, error);
}

}  // namespace

std::optional<Bytes> WriteResources(const Bytes& image, const std::vector<Resource>& resources,
                                    std::string& error, bool* droppedSignature) {
  if (droppedSignature) *droppedSignature = false;
  Headers h;
  Plan plan;
  if (!ParseHeaders(image, h, error) || !PlanRewrite(image, h, plan, error)) return std::nullopt;
  KeepOverlay(image, h, plan, droppedSignature);
  const std::optional<Bytes> tree =
      BuildTree(resources, static_cast<std::uint32_t>(plan.movedRva), error);
  if (!tree) return std::nullopt;
  Layout layout;
  if (!LayOut(h, plan, tree->size(), layout, error)) return std::nullopt;
  Bytes out = Assemble(image, plan, layout, *tree);
  WriteSectionTable(out, h, plan, layout);
  WriteDirectories(out, h, plan, layout, tree->size());
  WriteSizes(out, h, layout);
  return out;
}

std::uint32_t PeChecksum(const Bytes& image) {
  // Where the CheckSum field is, when the bytes are a PE image that far.
  std::size_t field = image.size();
  if (image.size() >= DosHeader::kSize && Get(image, 0, DosHeader::Magic) == DosHeader::kMagic) {
    const std::uint64_t pe = Get(image, 0, DosHeader::NewHeader);
    const std::uint64_t optional = pe + kSignatureSize + FileHeader::kSize;
    if (optional + OptionalHeader::CheckSum.End() <= image.size() && IsPeSignature(image, pe)) {
      field = static_cast<std::size_t>(optional + OptionalHeader::CheckSum.offset);
    }
  }
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < image.size(); i += 2) {
    if (i == field || i == field + 2) continue;
    sum += i + 1 < image.size() ? U16(image, i) : image[i];
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + image.size());
}

}  // namespace brenvale::pe

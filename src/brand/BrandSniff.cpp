// Telling a launcher's kind and release from its bytes, through the PE and
// ELF tables of fields.
#include "brand/BrandSniff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "brand/Artwork.h"
#include "brand/PeImage.h"
#include "platform/posix/ElfFields.h"
#include "text/Fields.h"

namespace brenvale::brand {

std::optional<ExeKind> KindOf(const std::vector<unsigned char>& b) {
  // A little-endian ELF file, of either class, that is a program.
  if (b.size() >= elf::kFileHeader32.size &&
      std::memcmp(b.data(), elf::Ident::kMagic, elf::Ident::Magic.width) == 0 &&
      b[elf::Ident::Data.offset] == elf::Ident::kLittle) {
    const unsigned type = Get(b, 0, elf::kFileHeader32.type);
    if (type == elf::kTypeExecutable || type == elf::kTypeShared) return ExeKind::kElf;
  }
  // A PE image that is an executable, not a DLL.
  using pe::DosHeader, pe::FileHeader;
  if (b.size() >= DosHeader::kSize && Get(b, 0, DosHeader::Magic) == DosHeader::kMagic) {
    const std::uint32_t at = Get(b, 0, DosHeader::NewHeader);
    if (at <= b.size() - (pe::kSignatureSize + FileHeader::kSize) && pe::IsPeSignature(b, at)) {
      const unsigned characteristics = Get(b, at + pe::kSignatureSize, FileHeader::Characteristics);
      if ((characteristics & FileHeader::kExecutableImage) &&
          !(characteristics & FileHeader::kDll)) {
        return ExeKind::kPe;
      }
    }
  }
  return std::nullopt;
}

bool ShowsPng(const std::vector<unsigned char>& exe) {
  const auto* mark = reinterpret_cast<const unsigned char*>(kShowsPngMark);
  return std::search(exe.begin(), exe.end(),
                     std::boyer_moore_horspool_searcher(mark, mark + kShowsPngMarkSize)) !=
         exe.end();
}

}  // namespace brenvale::brand

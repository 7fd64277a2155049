// An icon group is an ICO file's directory with each image's file offset
// replaced by the number of the RT_ICON resource that holds it.
#include "brand/PeIconGroup.h"

#include <algorithm>

#include "brand/PeFields.h"
#include "picture/Bitmap.h"
#include "picture/BitmapFields.h"

namespace brenvale::pe {
namespace {

// GRPICONDIR is an ICO file's ICONDIR: reserved, type 1 (icon), the count.
using GroupHeader = IconDir;

// GRPICONDIRENTRY: the first twelve bytes of an ICONDIRENTRY, then the RT_ICON number.
struct GroupMember {
  static constexpr std::size_t kSize = 14;
  static constexpr Field Planes = IconDirEntry::Planes;
  static constexpr Field BitCount = IconDirEntry::BitCount;
  static constexpr Field BytesInRes = IconDirEntry::BytesInRes;
  static constexpr Field Id{12, 2};
};

// A group member for the image of the ICONDIRENTRY at `entry`, numbered `id`.
void AppendMember(const Bytes& ico, std::size_t entry, const Bytes& image, std::uint16_t id,
                  Bytes& group) {
  std::uint32_t planes = Get(ico, entry, IconDirEntry::Planes);
  std::uint32_t bitCount = Get(ico, entry, IconDirEntry::BitCount);
  // Some ICO writers leave these 0; Windows picks an icon's image by them,
  // so take them from the image's own BITMAPINFOHEADER, as rc compilers do.
  if (planes == 0 && bitCount == 0 && image.size() >= BitmapInfoHeader::BitCount.End() &&
      Get(image, 0, BitmapInfoHeader::Size) == BitmapInfoHeader::kSize) {
    planes = Get(image, 0, BitmapInfoHeader::Planes);
    bitCount = Get(image, 0, BitmapInfoHeader::BitCount);
  }
  const std::size_t at = group.size();
  group.resize(at + GroupMember::kSize, 0);
  std::copy_n(ico.begin() + static_cast<std::ptrdiff_t>(entry + IconDirEntry::Looks.offset),
              IconDirEntry::Looks.width, group.begin() + static_cast<std::ptrdiff_t>(at));
  Set(group, at, GroupMember::Planes, planes);
  Set(group, at, GroupMember::BitCount, bitCount);
  Set(group, at, GroupMember::BytesInRes, Get(ico, entry, IconDirEntry::BytesInRes));
  Set(group, at, GroupMember::Id, id);
}

}  // namespace

std::optional<IconResources> IconsFromIco(const Bytes& ico, std::uint16_t firstId,
                                          std::string* refusal) {
  // The launchers' own rules for an icon's directory: so the exe carries each
  // image once and no more images than a launcher would take.
  const auto entries = ReadIcoDirectory(ico.data(), ico.size(), refusal);
  if (!entries) return std::nullopt;
  const std::size_t count = entries->size();
  if (firstId == 0 || firstId + count - 1 > 0xFFFF) {
    if (refusal != nullptr) *refusal = "the exe holds too many icon images for more";
    return std::nullopt;
  }
  IconResources out;
  out.group.assign(GroupHeader::kSize, 0);
  Set(out.group, 0, GroupHeader::Type, 1);
  Set(out.group, 0, GroupHeader::Count, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const IcoEntry& e = (*entries)[i];
    out.images.emplace_back(ico.begin() + static_cast<std::ptrdiff_t>(e.offset),
                            ico.begin() + static_cast<std::ptrdiff_t>(e.offset + e.size));
    AppendMember(ico, e.directory, out.images.back(), static_cast<std::uint16_t>(firstId + i),
                 out.group);
  }
  return out;
}

std::set<std::uint16_t> IconIdsOfGroup(const Bytes& group) {
  std::set<std::uint16_t> ids;
  for (std::size_t at = GroupHeader::kSize; at + GroupMember::kSize <= group.size();
       at += GroupMember::kSize) {
    ids.insert(static_cast<std::uint16_t>(Get(group, at, GroupMember::Id)));
  }
  return ids;
}

}  // namespace brenvale::pe

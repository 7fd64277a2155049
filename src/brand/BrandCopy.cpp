// The resource edits of a branded exe (its icon group, version strings and
// brand block) and the trailer of a branded Linux launcher.
#include "brand/BrandCopy.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "brand/Brand.h"
#include "brand/PeResources.h"
#include "brand/ResourceIds.h"
#include "text/Utf8.h"

namespace brenvale::brand {
namespace {

using pe::kRtGroupIcon;
using pe::kRtIcon;
using pe::kRtVersion;

bool IsId(const pe::ResourceKey& key, std::uint16_t id) {
  return key == pe::ResourceKey::Id(id);
}

// The exe's icon group `kIconId` and the images it lists give way to `ico`'s
// images, in the group's language; other icons stay.
void ReplaceIcon(std::vector<pe::Resource>& res, const std::vector<unsigned char>& ico,
                 const std::string& input) {
  std::uint16_t language = 0;
  std::set<std::uint16_t> listed;
  for (const pe::Resource& r : res) {
    if (!IsId(r.type, kRtGroupIcon) || !IsId(r.name, kIconId)) continue;
    language = r.language;
    listed.merge(pe::IconIdsOfGroup(r.data));
  }
  res.erase(std::remove_if(res.begin(), res.end(),
                           [&](const pe::Resource& r) {
                             return (IsId(r.type, kRtGroupIcon) && IsId(r.name, kIconId)) ||
                                    (IsId(r.type, kRtIcon) && r.name.name.empty() &&
                                     listed.count(r.name.id) != 0);
                           }),
            res.end());
  std::uint16_t first = 1;
  for (const pe::Resource& r : res) {
    if (IsId(r.type, kRtIcon) && r.name.name.empty() && r.name.id >= first) first = r.name.id + 1;
  }
  std::string why;
  auto icons = pe::IconsFromIco(ico, first, &why);
  if (!icons || icons->images.empty())
    throw Refusal{input + ": the icon cannot be made into the exe's resources: " + why};
  for (std::size_t i = 0; i < icons->images.size(); ++i) {
    res.push_back({pe::ResourceKey::Id(kRtIcon),
                   pe::ResourceKey::Id(static_cast<std::uint16_t>(first + i)), language, 0,
                   std::move(icons->images[i])});
  }
  res.push_back({pe::ResourceKey::Id(kRtGroupIcon), pe::ResourceKey::Id(kIconId), language, 0,
                 std::move(icons->group)});
}

// The brand an exe carries, taken out of its resources: the block of this
// release, else the trailer of an earlier one; and the language of its icon
// group, which the new block takes.
struct OldBrand {
  Brand brand;
  bool damaged = false;
  std::uint16_t language = 0;
};

OldBrand TakeBrandBlock(std::vector<pe::Resource>& res, const BrandScan& trailer) {
  OldBrand old{trailer.brand, trailer.state == BrandScan::State::kDamaged, 0};
  for (auto it = res.begin(); it != res.end();) {
    if (IsId(it->type, kRtGroupIcon) && IsId(it->name, kIconId)) old.language = it->language;
    if (IsId(it->type, pe::kRtRcData) && IsId(it->name, kBrandId)) {
      if (auto block = ReadBrandBlock(it->data.data(), it->data.size())) {
        old.brand = std::move(*block);
      } else {
        old.damaged = true;
      }
      it = res.erase(it);
    } else {
      ++it;
    }
  }
  return old;
}

// The title as the exe's product name and description, in every version resource.
void SetVersionTitle(std::vector<pe::Resource>& res, const std::string& title,
                     const std::string& input) {
  const std::u16string text = ToUtf16(title);
  for (pe::Resource& r : res) {
    if (!IsId(r.type, kRtVersion)) continue;
    auto version =
        pe::SetVersionStrings(r.data, {{u"ProductName", text}, {u"FileDescription", text}});
    if (!version) throw Refusal{input + ": its version information cannot be read"};
    r.data = std::move(*version);
  }
}

}  // namespace

std::vector<unsigned char> BrandExe(const std::vector<unsigned char>& exe, const std::string& input,
                                    const Given& given, std::ostream& err) {
  // An exe branded by an earlier release carries a trailer; its brand is kept
  // where nothing new is given, and the trailer goes.
  const BrandScan trailer = ScanBrand(exe.data(), exe.size());
  const std::vector<unsigned char> image(exe.begin(), exe.begin() + trailer.imageSize);
  std::string error;
  auto res = pe::ReadResources(image, error);
  if (!res) throw Refusal{input + ": " + error};
  const OldBrand old = TakeBrandBlock(*res, trailer);
  if (old.damaged) {
    err << "brenvale-brand: warning: " << input
        << " carries a damaged brand; what it held is not kept\n";
  }
  Brand brand = Merge(old.brand, given);
  // The icon lives in the icon group, where Explorer, the taskbar and
  // autorun.inf's icon= find it, and nowhere else.
  if (!brand.icon.empty()) ReplaceIcon(*res, brand.icon, input);
  brand.icon.clear();
  if (given.title) SetVersionTitle(*res, *given.title, input);
  res->push_back({pe::ResourceKey::Id(pe::kRtRcData), pe::ResourceKey::Id(kBrandId), old.language,
                  0, EncodeBrand(brand)});
  bool droppedSignature = false;
  auto out = pe::WriteResources(image, *res, error, &droppedSignature);
  if (!out) throw Refusal{input + ": " + error};
  RefuseUnreadable(*out);
  if (droppedSignature) {
    err << "brenvale-brand: warning: " << input
        << " was signed; the signature cannot cover the branded copy, so sign the copy again\n";
  }
  return std::move(*out);
}

std::vector<unsigned char> BrandElf(const std::vector<unsigned char>& exe, const std::string& input,
                                    const Given& given, std::ostream& err) {
  const BrandScan old = ScanBrand(exe.data(), exe.size());
  if (old.state == BrandScan::State::kDamaged) {
    err << "brenvale-brand: warning: " << input
        << " carries a damaged brand; it stays in the copy as unused bytes\n";
  }
  std::vector<unsigned char> copy(exe.begin(), exe.begin() + old.imageSize);
  const std::vector<unsigned char> trailer = EncodeBrand(Merge(old.brand, given));
  copy.insert(copy.end(), trailer.begin(), trailer.end());
  RefuseUnreadable(copy);
  return copy;
}

}  // namespace brenvale::brand

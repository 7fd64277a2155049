// Fuzz target: the PE resource reader and writer as the brand command uses
// them on an exe: read the resources, give them a brand and an icon and a
// new product name, write them back. An input that begins with "MZ" is the
// exe itself; any other is a list of byte changes (two bytes of offset, one
// of value) to a small exe made here, which has every part the writer
// moves. The oracles: what is read is no larger than the file, what is
// written reads back as what was given, and no larger than the input and
// the resources with their alignment.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "brand/PeResources.h"

namespace brenvale::fuzz {
namespace {

using Bytes = std::vector<unsigned char>;

void Put(Bytes& b, std::size_t at, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Headers, .text and .reloc (one block for .text), with the writer's tree added.
const Bytes& BaseImage() {
  static const Bytes image = [] {
    Bytes b(0x800, 0);
    b[0] = 'M', b[1] = 'Z';
    Put(b, 0x3C, 0x40, 4);
    b[0x40] = 'P', b[0x41] = 'E';
    Put(b, 0x44, 0x14C, 2), Put(b, 0x46, 2, 2), Put(b, 0x54, 0xE0, 2), Put(b, 0x56, 0x102, 2);
    const std::size_t opt = 0x58, sections = opt + 0xE0;
    Put(b, opt, 0x10B, 2), Put(b, opt + 16, 0x1000, 4), Put(b, opt + 32, 0x1000, 4);
    Put(b, opt + 36, 0x200, 4), Put(b, opt + 56, 0x3000, 4), Put(b, opt + 60, 0x400, 4);
    Put(b, opt + 68, 2, 2), Put(b, opt + 92, 16, 4);
    Put(b, opt + 96 + 8 * 5, 0x2000, 4), Put(b, opt + 96 + 8 * 5 + 4, 12, 4);
    const char* names[2] = {".text", ".reloc"};
    for (int i = 0; i < 2; ++i) {
      const std::size_t h = sections + 40 * i;
      std::copy(names[i], names[i] + std::char_traits<char>::length(names[i]), b.begin() + h);
      Put(b, h + 8, i == 0 ? 0x100 : 12, 4), Put(b, h + 12, 0x1000 * (i + 1), 4);
      Put(b, h + 16, 0x200, 4), Put(b, h + 20, 0x400 + 0x200 * i, 4);
      Put(b, h + 36, i == 0 ? 0x60000020 : 0x42000040, 4);
    }
    Put(b, 0x600, 0x1000, 4), Put(b, 0x604, 12, 4), Put(b, 0x608, 0x3010, 2);
    std::vector<pe::Resource> resources = {
        {pe::ResourceKey::Id(pe::kRtRcData), pe::ResourceKey::Named(u"BRAND"), 0x409, 0, {1, 2, 3}},
        {pe::ResourceKey::Named(u"DATA"), pe::ResourceKey::Id(7), 0, 1252, {4, 5}},
        {pe::ResourceKey::Id(pe::kRtManifest), pe::ResourceKey::Id(1), 0x409, 0, {'<', '/', '>'}}};
    std::string error;
    return pe::WriteResources(b, resources, error).value_or(b);
  }();
  return image;
}

bool Before(const pe::Resource& a, const pe::Resource& b) {
  if (a.type != b.type) return a.type < b.type;
  if (a.name != b.name) return a.name < b.name;
  return a.language < b.language;
}

}  // namespace

int FuzzPeResources(const std::uint8_t* data, std::size_t size) {
  Bytes image;
  if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
    image.assign(data, data + size);
  } else {
    image = BaseImage();
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
      image[(data[i] | data[i + 1] << 8) % image.size()] = data[i + 2];
    }
    if (size % 3 == 1) image.resize(image.size() * data[size - 1] / 256);
  }
  std::string error;
  auto resources = pe::ReadResources(image, error);
  if (!resources) return 0;
  std::uint64_t read = 0;
  for (const pe::Resource& r : *resources) read += r.data.size() + 2 * (r.type.name.size() + r.name.name.size());
  if (read > 2 * static_cast<std::uint64_t>(image.size())) __builtin_trap();

  // What the brand command adds: an icon's images and group, a brand, a title.
  for (pe::Resource& r : *resources) {
    if (r.type == pe::ResourceKey::Id(pe::kRtVersion)) {
      if (auto v = pe::SetVersionStrings(r.data, {{u"ProductName", u"Fuzzed"}})) {
        if (!pe::SetVersionStrings(*v, {{u"ProductName", u"Again"}})) __builtin_trap();
        r.data = std::move(*v);
      }
    }
  }
  const Bytes ico = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 4, 0, 0, 0, 22, 0, 0, 0, 9, 8, 7, 6};
  if (auto icons = pe::IconsFromIco(ico, 900)) {
    resources->push_back({pe::ResourceKey::Id(pe::kRtIcon), pe::ResourceKey::Id(900), 0, 0,
                          icons->images[0]});
    resources->push_back({pe::ResourceKey::Id(pe::kRtGroupIcon), pe::ResourceKey::Id(901), 0, 0,
                          icons->group});
  } else {
    __builtin_trap();
  }
  resources->push_back(
      {pe::ResourceKey::Id(pe::kRtRcData), pe::ResourceKey::Id(902), 0, 0, Bytes(100, 0xAB)});
  std::uint64_t payload = 0;
  for (const pe::Resource& r : *resources) {
    payload += r.data.size() + 8 + 2 * (r.type.name.size() + r.name.name.size() + 2) + 64;
  }
  const auto out = pe::WriteResources(image, *resources, error);
  if (!out) return 0;
  // Each section may move to its next aligned place (at most 64 KiB apart);
  // nothing else grows the file.
  const std::uint64_t sections = image.size() / 40 + 2;
  if (out->size() > image.size() + 2 * payload + (std::uint64_t{1} << 16) * sections) {
    __builtin_trap();
  }
  auto back = pe::ReadResources(*out, error);
  if (!back) __builtin_trap();
  std::stable_sort(resources->begin(), resources->end(), Before);
  if (*back != *resources) __builtin_trap();
  pe::PeChecksum(*out);
  return 0;
}

}  // namespace brenvale::fuzz

#ifdef BRENVALE_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brenvale::fuzz::FuzzPeResources(data, size);
  return 0;
}
#endif

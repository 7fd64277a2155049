// The resources of a Windows executable (PE32 or PE32+), read and rewritten
// on bytes in memory, so the brand command can brand brenvale.exe in a way a
// code signature made afterwards covers. No toolkit, no OS call. Every
// offset and size read from a file is checked before it is used: a damaged
// file gives an error, never a crash or a hang. The reader and the tree's
// builder are PeResourceTree.cpp, the rewrite of the image PeRewrite.cpp, on
// the headers of PeImage.h; the icon groups and the version information that
// the resources carry have units of their own, included here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brand/PeIconGroup.h"
#include "brand/PeVersionInfo.h"

namespace brenvale::pe {

// Resource types used by the launchers.
constexpr std::uint16_t kRtIcon = 3;
constexpr std::uint16_t kRtRcData = 10;
constexpr std::uint16_t kRtGroupIcon = 14;
constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint16_t kRtManifest = 24;

// A resource's type or name: a number, or (when `name` is not empty) a name.
// Windows upper-cases the name it is asked for and compares it ordinally, so
// names are stored upper-case, as rc compilers do; Named() makes them so.
struct ResourceKey {
  std::uint16_t id = 0;  // used when `name` is empty
  std::u16string name;

  static ResourceKey Id(std::uint16_t id) { return {id, {}}; }
  static ResourceKey Named(std::u16string name);

  bool IsName() const { return !name.empty(); }
  // The tree's order: names first, by their UTF-16 code units; then ids ascending.
  bool operator<(const ResourceKey& o) const;
  bool operator==(const ResourceKey& o) const { return id == o.id && name == o.name; }
  bool operator!=(const ResourceKey& o) const { return !(*this == o); }
};

struct Resource {
  ResourceKey type, name;
  std::uint16_t language = 0;
  std::uint32_t codePage = 0;
  std::vector<unsigned char> data;

  bool operator==(const Resource& o) const {
    return type == o.type && name == o.name && language == o.language && codePage == o.codePage &&
           data == o.data;
  }
};

// The resources of a PE image, in its tree's order. nullopt with `error` set
// when the bytes are no PE image or the resource tree is malformed (out of
// its section, deeper or shallower than type/name/language, shared or
// looping directories). An image without resources gives an empty list.
std::optional<std::vector<Resource>> ReadResources(const std::vector<unsigned char>& image,
                                                   std::string& error);

// `image` with its resources replaced by `resources` (any order; the tree
// sorts them). The .rsrc section is rebuilt at its address and a .reloc after
// it moves up behind it; an image without .rsrc gets one at its end. Bytes
// after the last section are kept, except a code signature: it cannot stay
// valid, so it is dropped and `*droppedSignature` set. nullopt with `error`
// set when the image cannot be rewritten safely (a section other than .reloc
// after .rsrc, a symbol table, a debug directory in moved bytes, ...).
std::optional<std::vector<unsigned char>> WriteResources(const std::vector<unsigned char>& image,
                                                         const std::vector<Resource>& resources,
                                                         std::string& error,
                                                         bool* droppedSignature = nullptr);

// The PE checksum as the loader and signing tools compute it: 16-bit sums
// with the carry folded in, the CheckSum field counted as 0, plus the file's
// length. Bytes that are no PE image are summed whole.
std::uint32_t PeChecksum(const std::vector<unsigned char>& image);

}  // namespace brenvale::pe

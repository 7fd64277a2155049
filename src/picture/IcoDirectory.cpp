// An icon's directory, checked against the file and the icon budget before
// any image of it is decoded or copied into an exe.
#include <cstdint>

#include "picture/Bitmap.h"
#include "picture/BitmapFields.h"

namespace brenvale {

std::optional<std::vector<IcoEntry>> ReadIcoDirectory(const unsigned char* data, std::size_t size,
                                                      std::string* refusal) {
  std::string why;
  std::vector<IcoEntry> entries;
  const std::size_t count = size >= IconDir::kSize ? Get(data, IconDir::Count) : 0;
  const std::size_t directoryEnd = IconDir::kSize + IconDirEntry::kSize * count;
  if (size < IconDir::kSize || Get(data, IconDir::Reserved) != 0 || Get(data, IconDir::Type) != 1) {
    why = "not an ICO icon";
  } else if (count == 0) {
    why = "the icon lists no image";
  } else if (count > kMaxIconEntries) {
    why = "the icon lists " + std::to_string(count) + " images; at most " +
          std::to_string(kMaxIconEntries) + " are taken";
  } else if (directoryEnd > size) {
    why = "damaged ICO (its directory is cut short)";
  }
  for (std::size_t i = 0; why.empty() && i < count; ++i) {
    IcoEntry e;
    e.directory = IconDir::kSize + IconDirEntry::kSize * i;
    e.size = Get(data + e.directory, IconDirEntry::BytesInRes);
    e.offset = Get(data + e.directory, IconDirEntry::ImageOffset);
    if (e.size == 0 || e.offset < directoryEnd || e.offset > size || e.size > size - e.offset) {
      why = "damaged ICO (image " + std::to_string(i + 1) + " lies outside the file's images)";
    }
    // Each image once: entries naming the same bytes would make the same
    // image over and over again, in memory and in an exe.
    for (std::size_t k = 0; why.empty() && k < i; ++k) {
      const IcoEntry& o = entries[k];
      if (e.offset < o.offset + o.size && o.offset < e.offset + e.size) {
        why = "the icon's images " + std::to_string(k + 1) + " and " + std::to_string(i + 1) +
              " share their bytes; each image must be stored once";
      }
    }
    entries.push_back(e);
  }
  if (why.empty()) return entries;
  if (refusal != nullptr) *refusal = why;
  return std::nullopt;
}

}  // namespace brenvale

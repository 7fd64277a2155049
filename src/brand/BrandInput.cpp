// Reading the command's files whole, and merging what is given into a brand.
#include "brand/BrandInput.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>


namespace brenvale::brand {

// Loads a file into memory under a size limit, holds a finished copy to kMaxExecutable, and lays
// newly given pieces over an existing brand. The first two report failure by throwing Refusal, so
// what they return needs no further check.
std::vector<unsigned char> ReadWhole(const std::string& path, std::size_t limit) {
  std::error_code ec;
  namespace fs = std::filesystem;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) throw Refusal{path + ": cannot be read: no such file"};
  if (!fs::is_regular_file(st)) throw Refusal{path + ": cannot be read: not a file"};
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) throw Refusal{path + ": cannot be read: " + ec.message()};
  // Tested before the buffer is allocated, so an oversized file costs no memory; a file of exactly
  // `limit` bytes passes.
  if (size > limit) {
    throw Refusal{path + ": too large (" + std::to_string(size) + " bytes; at most " +
                  std::to_string(limit) + ")"};
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  // A file that shrank since its size was taken gives a short read, which is refused; an empty
  // file yields an empty vector.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
    throw Refusal{path + ": cannot be read: " + std::strerror(errno)};
  }
  return bytes;
}

void RefuseUnreadable(const std::vector<unsigned char>& copy) {
  if (copy.size() > kMaxExecutable) {
    throw Refusal{"the branded copy would be " + std::to_string(copy.size()) + " bytes; at most " +
                  std::to_string(kMaxExecutable) + " can be branded again"};
  }
}

// Presence decides, not content: a piece that is set but empty still replaces the old one.
Brand Merge(Brand brand, const Given& given) {
  if (given.picture) brand.picture = *given.picture;
  if (given.icon) brand.icon = *given.icon;
  if (given.site) brand.site = *given.site;
  if (given.title) brand.title = *given.title;
  return brand;
}

}  // namespace brenvale::brand

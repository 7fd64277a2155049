/*
 * Opens the file as a stream and lets ReadBrandFrom parse it.
 */
#include "platform/posix/BrandFile.h"

#include <cstdio>

#include "platform/posix/RegularFile.h"

namespace brenvale {

std::optional<Brand> ReadBrandFile(const std::string& file) {
  std::FILE* f = OpenRegularFileStream(file);
  if (f == nullptr) return std::nullopt;
  struct Closer {
    std::FILE* f;
    // Runs once ReadBrandFrom has returned or thrown; f is non-null here.
    ~Closer() { std::fclose(f); }
  } closer{f};
  return ReadBrandFrom(f);
}

}  // namespace brenvale

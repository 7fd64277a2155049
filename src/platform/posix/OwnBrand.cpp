// Linux: the brand is read from the launcher's own file as the program folder
// finds it, so both come from the same file whether the kernel or the
// system's dynamic loader started the launcher.
#include "platform/posix/OwnBrand.h"

#include <exception>

#include "platform/posix/BrandFile.h"
#include "platform/posix/ProgramFolder.h"

namespace brenvale {

std::optional<Brand> ReadOwnBrand() {
  const OwnFile& own = TheOwnFile();
  if (own.open.empty()) return std::nullopt;
  // A brand too large for the memory left is no brand: the built-in artwork shows.
  try {
    return ReadBrandFile(own.open);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace brenvale

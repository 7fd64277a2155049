// Linux: the brand is read from the launcher's own file as the program folder
// finds it, so both come from the same file whether the kernel or the
// system's dynamic loader started the launcher.
#include "platform/posix/OwnBrand.h"

#include "platform/posix/ProgramFolder.h"

namespace brenvale {

std::optional<Brand> ReadOwnBrand() {
  const OwnFile& own = TheOwnFile();
  if (own.open.empty()) return std::nullopt;
  return ReadBrandFile(own.open);
}

}  // namespace brenvale

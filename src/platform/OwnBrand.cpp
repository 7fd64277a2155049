// Linux: the kernel's link to the running file still opens it when the file
// was moved or renamed while running.
#include "platform/OwnBrand.h"

namespace brenvale {

std::optional<Brand> ReadOwnBrand() {
  return ReadBrandFile("/proc/self/exe");
}

}  // namespace brenvale

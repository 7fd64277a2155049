// The program folder from the kernel's record of the running file.
#include "platform/posix/ProgramFolder.h"

#include <unistd.h>

#include <vector>

namespace brenvale {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string ProgramFolder() {
  // No fixed limit: a long path is used whole.
  std::vector<char> buf(4096);
  while (true) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return "./";
    if (static_cast<std::size_t>(n) < buf.size()) return FolderOf(std::string(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

}  // namespace brenvale

// The launcher's own file, from the kernel's record of the running file, or
// from the dynamic loader's when the loader ran it (a launcher without its
// exec bit on a FAT stick or a plain disc, started by autorun.sh).
#include "platform/posix/ProgramFolder.h"

#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace brenvale {
namespace {

constexpr const char* kKernelLink = "/proc/self/exe";

// No fixed limit: a long path is used whole. "" when it cannot be read.
std::string ReadLink(const char* link) {
  std::vector<char> buf(4096);
  while (true) {
    const ssize_t n = readlink(link, buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

// The program interpreter named by this program's own PT_INTERP; "" for a
// static program.
std::string OwnInterpreter() {
  std::string interp;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_INTERP) continue;
          const char* name = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
          *static_cast<std::string*>(out) = std::string(name, strnlen(name, ph.p_filesz));
        }
        return 1;  // the first object listed is the program itself
      },
      &interp);
  return interp;
}

bool SameFile(const char* a, const char* b) {
  struct stat sa {};
  struct stat sb {};
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

OwnFile Find() {
  OwnFile own;
  const std::string kernel = ReadLink(kKernelLink);
  if (kernel.empty()) return own;  // no /proc
  // The kernel ran the loader itself exactly when its link is the very file
  // that our PT_INTERP names (a symbolic link to it counts as the same).
  const std::string interp = OwnInterpreter();
  if (interp.empty() || !SameFile(kKernelLink, interp.c_str())) {
    // The link, not its text, still opens the file if it was moved since.
    own.path = kernel;
    own.open = kKernelLink;
    return own;
  }
  // The loader sets AT_EXECFN to the program's path as it was given, perhaps
  // relative to the working directory, which has not changed yet.
  const auto given = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (given == nullptr) return own;
  char* real = realpath(given, nullptr);
  if (real == nullptr) return own;
  own.path = own.open = real;
  std::free(real);
  return own;
}

}  // namespace

const OwnFile& TheOwnFile() {
  static const OwnFile own = Find();
  return own;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string ProgramFolder() {
  const OwnFile& own = TheOwnFile();
  return own.path.empty() ? std::string("./") : FolderOf(own.path);
}

}  // namespace brenvale

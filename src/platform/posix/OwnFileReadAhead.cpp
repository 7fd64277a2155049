// The launcher's first act: reading its own file at once, in order.
//
// From a disc or a stick, where every read that does not follow the one
// before costs a seek, the start would otherwise page this file in from a
// dozen places as the code first touches them. So the first thing the
// program does, before any of its own code runs, is to ask for its file at
// once. Only the kernel and the loader have read it by then: the headers
// and the writable data, which the link puts right after them
// (cmake/DataFirst.cmake), so that this read continues theirs. After it,
// every page the start touches is in memory.
//
// What is asked for is the launcher's own extent, never more: its loaded
// segments, and the tail behind them where a brand lies (and the section
// table, which the brand reader's look at the file's end reads too), as long
// as that tail is no larger than a brand can be. Bytes appended past that
// (a copy with gigabytes after it) are not the launcher's and are not read.
//
// Nothing calls this unit: its one entry in .preinit_array runs it, which a
// static library's member would never get into the program, as the linker
// takes a member only for a symbol wanted. The build links its object into
// the launcher itself (brenvale_read_ahead, an object library).
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "brand/Brand.h"

namespace {

// The loaded segments' end in the file, from the program headers that the
// kernel mapped (AT_PHDR): nothing of the file is read to learn it.
off_t LoadedEnd() {
  const auto* ph = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
  const auto count = static_cast<std::size_t>(getauxval(AT_PHNUM));
  if (ph == nullptr) return 0;
  off_t end = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (ph[i].p_type != PT_LOAD) continue;
    const auto to = static_cast<off_t>(ph[i].p_offset + ph[i].p_filesz);
    if (to > end) end = to;
  }
  return end;
}

// The largest brand: its parts at their limits, the title's characters at
// four bytes each, and its footer; a section table beside it is far smaller
// than the room a page-rounded window leaves.
constexpr off_t kLargestTail =
    static_cast<off_t>(brenvale::kMaxBrandPicture + brenvale::kMaxBrandIcon +
                       brenvale::kMaxBrandSite + 4 * brenvale::kMaxBrandTitle +
                       brenvale::kBrandFooterSize) +
    64 * 1024;

// AT_EXECFN is the path it was started by, also when the dynamic loader
// started it (the loader rewrites it then); the working directory has not
// changed yet. The kernel starts at most one read-ahead window (128 KiB on
// most devices) a call, so the file is asked for window by window: each call
// only queues its read and returns, and the reads follow one another.
void ReadOwnFileAhead(int, char**, char**) {
  const auto path = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (path == nullptr) return;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    const off_t loaded = LoadedEnd();
    const off_t end = st.st_size - loaded <= kLargestTail ? st.st_size : loaded;
    constexpr off_t kWindow = 128 * 1024;
    for (off_t at = 0; at < end; at += kWindow) {
      posix_fadvise(fd, at, at + kWindow <= end ? kWindow : end - at, POSIX_FADV_WILLNEED);
    }
  }
  close(fd);
}

// Before the libraries' initialisers and this program's own constructors.
__attribute__((section(".preinit_array"), used)) void (*const kReadOwnFileAhead)(int, char**,
                                                                                char**) =
    ReadOwnFileAhead;

}  // namespace

// The launcher's first act: reading its own file at once, in order.
//
// From a disc or a stick, where every read that does not follow the one
// before costs a seek, the start would otherwise page this file in from a
// dozen places as the code first touches them. So the first thing the
// program does, before any of its own code runs, is to ask for the whole file
// at once. Only the kernel and the loader have read it by then: the headers
// and the writable data, which the link puts right after them
// (cmake/DataFirst.cmake), so that this read continues theirs. After it,
// every page the start touches is in memory.
//
// Nothing calls this unit: its one entry in .preinit_array runs it, which a
// static library's member would never get into the program, as the linker
// takes a member only for a symbol wanted. The build links its object into
// the launcher itself (brenvale_read_ahead, an object library).
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    constexpr off_t kWindow = 128 * 1024;
    for (off_t at = 0; at < st.st_size; at += kWindow) {
      posix_fadvise(fd, at, kWindow, POSIX_FADV_WILLNEED);
    }
  }
  close(fd);
}

// Before the libraries' initialisers and this program's own constructors.
__attribute__((section(".preinit_array"), used)) void (*const kReadOwnFileAhead)(int, char**,
                                                                                char**) =
    ReadOwnFileAhead;

}  // namespace

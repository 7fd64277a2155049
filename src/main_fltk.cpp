// Brenvale: the launcher menu of a distribution folder. It reads setup.ini
// beside this program and shows its menu until the window closes. This file
// joins the FLTK window, the platform's services and the menu logic.
#include <FL/Fl.H>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "Mains.h"
#include "menu/Link.h"
#include "menu/Look.h"
#include "platform/posix/DesktopOpener.h"
#include "platform/posix/OwnBrand.h"
#include "platform/posix/ProgramFolder.h"
#include "platform/posix/SetupFiles.h"
#include "ui/fltk/Accessibility.h"
#include "ui/fltk/FltkForm.h"

#ifdef BRENVALE_WEBSITE
constexpr const char* kSite = BRENVALE_WEBSITE;
#else
constexpr const char* kSite = brenvale::look::kDefaultSite;
#endif

namespace {

// From a disc or a stick, where every read that does not follow the one
// before costs a seek, the start would otherwise page this file in from a
// dozen places as the code first touches them. So the first thing the
// program does, before any of its own code runs, is to ask for the whole file
// at once. Only the kernel and the loader have read it by then: the headers
// and the writable data, which the link puts right after them
// (cmake/DataFirst.cmake), so that this read continues theirs. After it,
// every page the start touches is in memory. AT_EXECFN is the path it was started by, also when the dynamic
// loader started it (the loader rewrites it then); the working directory has
// not changed yet. The kernel starts at most one read-ahead window (128 KiB
// on most devices) a call, so the file is asked for window by window: each
// call only queues its read and returns, and the reads follow one another.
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

// Takes no arguments but one: `--version` first prints the program's name and
// version (no display needed); anything else on the command line is ignored.
int main(int argc, char** argv) {
  using namespace brenvale;
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("brenvale " BRENVALE_VERSION);
    return 0;
  }
  if (!OpenDisplay()) {
    const char* name = XDisplayName(nullptr);
    std::fprintf(stderr,
                 "Brenvale: cannot open the X display \"%s\"; a graphical desktop is needed\n",
                 name != nullptr ? name : "");
    return 1;
  }
  Fl::scheme(nullptr);
  // The author's artwork carried in this program's file, else the built-in one.
  const std::optional<Brand> brand = ReadOwnBrand();
  Artwork artwork = ArtworkOf(brand ? &*brand : nullptr, kSite);
  const std::string site = artwork.site;
  // A scaled desktop (Xft.dpi) scales the whole window, as Windows scales the exe.
  FltkForm surface(std::move(artwork), DesktopScale());
  DesktopOpener shell;
  const std::string folder = ProgramFolder();
  DiskSetupSource setupFiles(folder);
  // An item's LinuxLink, where it has one, is what this launcher opens.
  TMainForm form(surface, shell, setupFiles, folder, site, std::string(kLinuxLinkKey));
  surface.Attach(&form);
  form.Start();
  surface.Show();
  // Painted first; only then is the desktop asked whether a screen reader
  // wants the menu, and the answer comes through the event loop.
  Fl::flush();
  Accessibility accessibility(form, surface);
  accessibility.Start();
  return Fl::run();
}

// The launcher's own last word on an exception that nothing caught, in place
// of libstdc++'s, which names the exception's type and so links in a whole
// C++ name demangler (some 30 kB of a program that is read from a disc
// before its window shows). The launcher throws nothing past its handlers;
// should it ever, this still says so and ends it as the library's would.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::fputs("Brenvale: terminate called: an exception was not caught\n", stderr);
  std::abort();
}
}  // namespace __gnu_cxx

// Brenvale: the launcher menu of a distribution folder. It reads setup.ini
// beside this program and shows its menu until the window closes. This file
// joins the FLTK window, the platform's services and the menu logic.
#include <FL/Fl.H>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "menu/Mains.h"
#include "menu/Link.h"
#include "menu/BuiltInSite.h"
#include "platform/posix/DesktopOpener.h"
#include "platform/posix/OwnBrand.h"
#include "platform/posix/ProgramFolder.h"
#include "platform/posix/SetupFiles.h"
#include "ui/fltk/Accessibility.h"
#include "ui/fltk/FltkForm.h"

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
  Artwork artwork = ArtworkOf(brand ? &*brand : nullptr, look::kBuiltInSite);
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

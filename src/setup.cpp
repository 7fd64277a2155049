// Brenvale: the launcher menu of a distribution folder. It reads setup.ini
// beside this program and shows its menu until the window closes. This file
// joins the FLTK window, the platform's services and the menu logic.
#include <FL/Fl.H>
#include <X11/Xlib.h>

#include <cstdio>

#include "Mains.h"
#include "platform/DesktopOpener.h"
#include "platform/ProgramFolder.h"
#include "ui/FltkForm.h"

#ifndef BRENVALE_WEBSITE
#define BRENVALE_WEBSITE "https://example.org/"
#endif

int main() {
  using namespace brenvale;
  if (!OpenDisplay()) {
    const char* name = XDisplayName(nullptr);
    std::fprintf(stderr,
                 "Brenvale: cannot open the X display \"%s\"; a graphical desktop is needed\n",
                 name != nullptr ? name : "");
    return 1;
  }
  Fl::scheme(nullptr);
  FltkForm surface;
  DesktopOpener shell;
  TMainForm form(surface, shell, ProgramFolder(), BRENVALE_WEBSITE);
  surface.Attach(&form);
  form.Dispatch([&form] { form.FormCreate(); });
  surface.Show();
  return Fl::run();
}

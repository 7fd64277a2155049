// Brenvale on Windows: the launcher menu of a distribution folder. It reads
// setup.ini beside this program and shows its menu until the window closes.
// This file joins the Win32 window, the platform's services and the menu logic.
#include <windows.h>

#include <cstdlib>

#include "menu/Mains.h"
#include "menu/BuiltInSite.h"
#include "platform/win32/WinBrand.h"
#include "platform/win32/WinPicture.h"
#include "platform/win32/WinPlatform.h"
#include "ui/win32/Win32Form.h"

// A GUI program has no console to print an uncaught exception's name on; this
// plain abort keeps libstdc++'s demangler and printf (140 KB) out of the exe.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::abort();
}
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace brenvale;
  using win32::Win32Form;
  const std::string folder = win32::ProgramFolder();
  // The author's brand among this exe's resources; each piece that is missing
  // or does not decode leaves the built-in one.
  const std::optional<Brand> brand = ReadOwnBrand();
  win32::WindowBrand look;
  std::string site = brenvale::look::kBuiltInSite;
  if (brand) {
    if (!brand->picture.empty()) look.picture = DecodeBrandPicture(brand->picture);
    look.title = brand->title;
    if (!brand->site.empty()) site = brand->site;
  }
  Win32Form surface(instance, folder, std::move(look));
  if (!surface.Create()) {
    MessageBoxW(nullptr, L"The menu window could not be created.", surface.Title().c_str(),
                MB_OK | MB_ICONSTOP);
    return 1;
  }
  win32::ShellOpener shell(folder);
  win32::WinSetupSource setupFiles(folder);
  // No platform key: this launcher reads Link alone, as the setup files
  // written for Windows expect, and passes over any LinuxLink.
  TMainForm form(surface, shell, setupFiles, folder, site);
  surface.Attach(&form);
  surface.Start();
  surface.Show();
  return surface.Run();
}

// Brenvale on Windows: the launcher menu of a distribution folder. It reads
// setup.ini beside this program and shows its menu until the window closes.
// This file joins the Win32 window, the platform's services and the menu logic.
#include <windows.h>

#include <cstdlib>

#include "Mains.h"
#include "platform/win32/WinPlatform.h"
#include "ui/win32/Win32Form.h"

#ifndef BRENVALE_WEBSITE
#define BRENVALE_WEBSITE "https://example.org/"
#endif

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
  Win32Form surface(instance, folder);
  if (!surface.Create()) {
    MessageBoxW(nullptr, L"The menu window could not be created.", Win32Form::kTitle,
                MB_OK | MB_ICONSTOP);
    return 1;
  }
  win32::ShellOpener shell(folder);
  win32::WinSetupSource setupFiles(folder);
  TMainForm form(surface, shell, setupFiles, folder, BRENVALE_WEBSITE);
  surface.Attach(&form);
  surface.Start();
  surface.Show();
  return surface.Run();
}

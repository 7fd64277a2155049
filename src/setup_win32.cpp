// Brenvale on Windows: the launcher menu of a distribution folder. It reads
// setup.ini beside this program and shows its menu until the window closes.
#include <windows.h>

#include <cstdlib>

#include "ui/win32/Win32Form.h"

// A GUI program has no console to print an uncaught exception's name on; this
// plain abort keeps libstdc++'s demangler and printf (140 KB) out of the exe.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::abort();
}
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return brenvale::win32::RunLauncher(instance);
}

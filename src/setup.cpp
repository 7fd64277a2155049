// Brenvale: the launcher menu of a distribution folder. It reads setup.ini
// beside this program and shows its menu until the window closes.
#include "ui/FltkForm.h"

int main() {
  return brenvale::RunLauncher();
}

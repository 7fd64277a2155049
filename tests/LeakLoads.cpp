// 1,000 menu loads (sub-menus and language switches, through the real reader)
// must hold no more memory at the end than after the first ten. Run alone and
// under valgrind's leak checker by the test suite.
#include <malloc.h>

#include <cstdio>
#include <string>

#include "FakeSurface.h"
#include "menu/Mains.h"
#include "TempFolder.h"
#include "menu/NullSurface.h"
#include "platform/posix/SetupFiles.h"

int main() {
  using namespace brenvale;
  test::TempFolder folder;
  std::string ini;
  for (int i = 0; i < 50; ++i) {
    ini += "[MainMenu" + std::to_string(i) + "]\nCaption=Item " + std::to_string(i) +
           "\nLink={Sub}\nDescription=A description\n";
  }
  ini +=
      "[Sub0]\nTitle=Sub\nCaption=Back\nLink={MainMenu}\n[Languages]\nA=setup.ini\nB=b.ini\n"
      "[Dictionary]\nExit=Quit\n";
  folder.Write("setup.ini", ini);
  folder.Write("b.ini", ini);

  NullSurface surface(6, {100, 24});  // keeps nothing: any growth would be ours
  test::FakeShell shell;
  DiskSetupSource setupFiles(folder.path());
  TMainForm form(surface, shell, setupFiles, folder.path(), "");
  form.FormCreate();
  std::size_t after10 = 0;
  int subMenus = 0;
  for (int load = 1; load <= 1000; ++load) {
    // Highlight an entry and activate it, as a user would: a sub-menu, the
    // way back (label 1, after the title), or a language switch on every tenth load.
    const auto& labels = form.Labels();
    const bool inSub = form.MenuName() == "Sub";
    const std::size_t pick = load % 10 == 0 ? labels.size() - 1 : inSub ? 1 : 0;
    form.laItemMouseMove(labels[pick].Id);
    form.laItemMouseDown();
    subMenus += form.MenuName() == "Sub" ? 1 : 0;
    if (load == 10) after10 = mallinfo2().uordblks;
  }
  if (subMenus < 400) {
    std::printf("FAIL: only %d of the loads reached the sub-menu\n", subMenus);
    return 1;
  }
  const std::size_t after1000 = mallinfo2().uordblks;
  std::printf("heap in use after 10 loads %zu bytes, after 1,000 %zu bytes\n", after10, after1000);
  if (after1000 > after10 + 64 * 1024) {
    std::printf("FAIL: the heap grew across loads\n");
    return 1;
  }
  return 0;
}

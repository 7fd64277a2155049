// Prints what the launcher takes for its own file and folder, one a line:
// the path, what it opens to read it, the program folder. PathsTest runs it
// as the kernel starts it and as the system's loader does.
#include <cstdio>
#include <cstdlib>

#include "platform/posix/ProgramFolder.h"

int main() {
  const brenvale::OwnFile& own = brenvale::TheOwnFile();
  std::printf("%s\n%s\n%s\n", own.path.c_str(), own.open.c_str(),
              brenvale::ProgramFolder().c_str());
  // No exit handlers: LeakSanitizer's would need the /proc that one case hides.
  std::fflush(stdout);
  std::_Exit(0);
}

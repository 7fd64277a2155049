// Stand-ins for the desktop programs that the launcher starts, first on its
// PATH, so that a test never reaches the machine's own terminal or opener,
// whether they are missing, work or fail there.
#pragma once

#include <cstdlib>
#include <string>

#include "TempFolder.h"

namespace brenvale::test {

// Into `bin`: a terminal that works, the first one the launcher looks for,
// running the command it is given at once; and an opener that succeeds,
// noting what it was given in `bin`'s file "opened".
inline void WriteDesktopStandIns(const TempFolder& bin) {
  bin.Write("xdg-terminal-exec", "#!/bin/sh\nexec \"$@\"\n", 0755);
  bin.Write("xdg-open",
            "#!/bin/sh\nprintf '%s' \"$1\" > \"" + bin.path() + "opened.tmp\"\nmv \"" + bin.path() +
                "opened.tmp\" \"" + bin.path() + "opened\"\n",
            0755);
}

// A PATH with `bin` first.
inline std::string PathWith(const TempFolder& bin) {
  const char* path = std::getenv("PATH");
  return bin.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

}  // namespace brenvale::test

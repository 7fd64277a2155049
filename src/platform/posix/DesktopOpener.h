// Opening a shell target on a Linux desktop as its OpenPlan says: programs are
// started directly, everything else goes to the desktop's opener (xdg-open).
// Never through a command interpreter; results follow the shell convention
// (above 32 = success).
#pragma once

#include <string>

#include "menu/Shell.h"
#include "platform/posix/OpenPlan.h"

namespace brenvale {

class DesktopOpener : public Shell {
 public:
  // `opener` is looked up on PATH; `openerWaitMs` bounds the wait for it.
  explicit DesktopOpener(std::string opener = "xdg-open", int openerWaitMs = 2000);
  int Open(const std::string& target, const std::string& workingDir) override;

 private:
  const std::string opener_;
  const int openerWaitMs_;
};

// Starts `argv[0]` (looked up on PATH when `searchPath`) with `argv`, in
// `workingDir` (none: keep ours), detached so that no zombie stays behind and
// no descriptor of ours is passed on. Waits up to `waitMs` for it to end.
// Returns 0 when it started (and, if it ended in time, exited 0); otherwise a
// positive errno from the start, or -(exit status + 1) when it exited non-zero.
int SpawnDetached(const std::string* argv, int argc, bool searchPath, const std::string& workingDir,
                  int waitMs);

}  // namespace brenvale

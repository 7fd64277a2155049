// Opening a shell target on a Linux desktop: programs are started directly,
// everything else goes to the desktop's opener (xdg-open). Never through a
// command interpreter; results follow the shell convention (above 32 = success).
#pragma once

#include <string>

#include "menu/Shell.h"

namespace brenvale {

// True for "scheme:" with a scheme of two or more letters, digits, '+', '-'
// or '.', the first a letter; a drive letter such as "C:" is no scheme.
bool HasUrlScheme(const std::string& target);

// The path a shell target names: the part behind `workingDir` (the program
// folder) of a target the menu put there, with '\' read as '/'.
std::string LocalPath(const std::string& target, const std::string& workingDir);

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

// Opening a shell target on a Linux desktop as its OpenPlan says: programs are
// started directly, shell scripts in a terminal window where there is one,
// everything else goes to the desktop's opener (xdg-open).
// Never through a command interpreter; results follow the shell convention
// (above 32 = success).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "menu/Shell.h"
#include "platform/posix/OpenPlan.h"

namespace brenvale {

class DesktopOpener : public Shell {
 public:
  // `opener` is looked up on PATH; `openerWaitMs` bounds the wait for it.
  // `terminalPath`: where a shell script's terminal is looked for, a PATH
  // value; without it, the PATH of the moment of each open.
  explicit DesktopOpener(std::string opener = "xdg-open", int openerWaitMs = 2000,
                         std::optional<std::string> terminalPath = std::nullopt);
  int Open(const std::string& target, const std::string& workingDir) override;
  std::string AsHanded(const std::string& target, const std::string& workingDir) const override;

 private:
  const std::string opener_;
  const int openerWaitMs_;
  const std::optional<std::string> terminalPath_;
};

// The terminal programs a shell script may start in, most wanted first.
const std::vector<std::string>& TerminalNames();

// The argument vector that starts `script` (an absolute path) in a terminal
// window: the first of TerminalNames() found in an absolute folder of
// `searchPath` (a PATH value), by its full path, with the arguments by which
// it takes a program and that program's arguments one by one, and the script
// as one of them; `workingDir` (may be empty) where the terminal is told it
// too. Empty when there is no terminal.
std::vector<std::string> TerminalCommand(const std::string& script, const std::string& searchPath,
                                         const std::string& workingDir);

// Starts `argv[0]` (looked up on PATH when `searchPath`) with `argv`, in
// `workingDir` (none: keep ours), detached so that no zombie stays behind and
// no descriptor of ours is passed on. Waits up to `waitMs` for it to end.
// Returns 0 when it started (and, if it ended in time, exited 0); otherwise a
// positive errno from the start, or -(exit status + 1) when it exited non-zero.
int SpawnDetached(const std::string* argv, int argc, bool searchPath, const std::string& workingDir,
                  int waitMs);

}  // namespace brenvale

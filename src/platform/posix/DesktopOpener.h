// Opening a shell target on a Linux desktop as its OpenPlan says: programs are
// started directly, shell scripts in a terminal window where one shows them,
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

  // A shell script is tried in each terminal in turn until one runs it; where
  // none can, it is not run and Open gives kNoTerminal. A terminal has
  // `signWaitMs` from its start to run the script; Open waits `decideWaitMs`
  // at most for the outcome and returns success after that (a script whose
  // terminals all fail later is then started without one, as no box can
  // say it any more).
  void SetScriptWaits(int decideWaitMs, int signWaitMs) {
    decideWaitMs_ = decideWaitMs;
    signWaitMs_ = signWaitMs;
  }

 private:
  int StartScript(const std::vector<std::string>& program, const std::string& workingDir) const;

  const std::string opener_;
  const int openerWaitMs_;
  const std::optional<std::string> terminalPath_;
  // Long enough for a terminal at hand to show its window (xterm takes some
  // 100 ms) and short enough for a menu that takes no input meanwhile.
  int decideWaitMs_ = 500;
  // A terminal's server that starts cold may take seconds.
  int signWaitMs_ = 5000;
};

// The terminal programs a shell script may start in, most wanted first.
const std::vector<std::string>& TerminalNames();

// The argument vectors that start `program` (an absolute path, or a runner
// and that path) in a terminal window, one for each of TerminalNames() found
// in an absolute folder of `searchPath` (a PATH value), in that order: the
// terminal by its full path, the arguments by which it takes a program and
// that program's arguments one by one, a fixed command that first leaves the
// sign `signFolder` + the vector's index (no sign where `signFolder` is
// empty), then `program`; `workingDir` (may be empty) where the terminal is
// told it too. Empty when there is no terminal.
std::vector<std::vector<std::string>> TerminalCommands(const std::vector<std::string>& program,
                                                       const std::string& signFolder,
                                                       const std::string& searchPath,
                                                       const std::string& workingDir);

// Starts `argv[0]` (looked up on PATH when `searchPath`) with `argv`, in
// `workingDir` (none: keep ours), detached so that no zombie stays behind and
// no descriptor of ours is passed on. Waits up to `waitMs` for it to end.
// Returns 0 when it started (and, if it ended in time, exited 0); otherwise a
// positive errno from the start, or -(exit status + 1) when it exited non-zero.
int SpawnDetached(const std::string* argv, int argc, bool searchPath, const std::string& workingDir,
                  int waitMs);

// Gives up the terminal whose sign is `sign` by leaving the sign first: true
// when that was done (a late start of its command then ends quietly), false
// when the command had left it (it started the script) or there is no sign.
bool GiveUpTerminal(const std::string& sign);

}  // namespace brenvale

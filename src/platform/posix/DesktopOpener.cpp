// The desktop opener: a target goes as its OpenPlan says, to a program's own
// start, a shell script's terminal (ScriptStart.cpp) or the desktop's opener,
// each started by SpawnDetached (Spawn.cpp).
#include "platform/posix/DesktopOpener.h"

#include <string>
#include <vector>

#include "platform/posix/OpenPlan.h"
#include "platform/posix/Spawn.h"

namespace brenvale {

using spawn::StartResult;

DesktopOpener::DesktopOpener(std::string opener, int openerWaitMs,
                             std::optional<std::string> terminalPath)
    : opener_(std::move(opener)),
      openerWaitMs_(openerWaitMs),
      terminalPath_(std::move(terminalPath)) {}

std::string DesktopOpener::AsHanded(const std::string& target,
                                    const std::string& workingDir) const {
  return LocalPath(target, workingDir);
}

int DesktopOpener::Open(const std::string& target, const std::string& workingDir) {
  const OpenPlan plan = PlanOpen(target, workingDir);
  // A file that cannot run itself is given to its runner.
  std::vector<std::string> program;
  if (!plan.runner.empty()) program.push_back(plan.runner);
  program.push_back(plan.path);
  switch (plan.kind) {
    case OpenPlan::Kind::Missing:
      return plan.result;
    case OpenPlan::Kind::ShellScript:
      return StartScript(program, workingDir);
    case OpenPlan::Kind::Program:
      return StartResult(
          SpawnDetached(program.data(), static_cast<int>(program.size()), false, workingDir, 0));
    default:
      break;
  }
  const std::string argv[] = {opener_, plan.path};
  const int r = SpawnDetached(argv, 2, true, workingDir, openerWaitMs_);
  if (r == 0) return kOpenOk;
  if (r == -(2 + 1)) return kFileNotFound;  // the opener's own "no such file"
  return kNoAssociation;                    // no opener on the machine, or it failed
}

}  // namespace brenvale

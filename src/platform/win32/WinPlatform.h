// The launcher's operating-system services on Windows: the program folder, the
// setup files read from it, and the shell that opens targets.
#pragma once

#include <optional>
#include <string>

#include "menu/FormSurface.h"

namespace brenvale::win32 {

// The folder of the running exe (GetModuleFileNameW), as UTF-8, ending in '\'.
// The whole path is used, however long.
std::string ProgramFolder();

// The bytes of the file at `path` (UTF-8 or ANSI bytes, as a setup file names
// it), or nothing for a missing file, a folder, a device or a failed read.
std::optional<std::string> ReadFileBytes(const std::string& path,
                                         const std::string& programFolder);

// ShellExecuteW with the verb "open"; its result is the shell code (above 32
// success). A working directory empty: none is given to the shell.
class ShellOpener : public Shell {
 public:
  explicit ShellOpener(std::string programFolder);
  ~ShellOpener() override;
  int Open(const std::string& target, const std::string& workingDir) override;

 private:
  const std::string programFolder_;
  bool comReady_ = false;
};

}  // namespace brenvale::win32

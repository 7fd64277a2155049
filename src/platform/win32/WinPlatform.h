// The launcher's operating-system services on Windows: the program folder, the
// setup files read from it, and the shell that opens targets.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "menu/SetupSource.h"
#include "menu/Shell.h"

namespace brenvale::win32 {

// The folder of the running exe (GetModuleFileNameW), as UTF-8, ending in '\'.
// The whole path is used, however long.
std::string ProgramFolder();

// The bytes of the file at `path` (UTF-8 or ANSI bytes, as a setup file names
// it), or nothing for a missing file, a folder, a device or a failed read.
std::optional<std::string> ReadFileBytes(const std::string& path, const std::string& programFolder);

// Setup files from the program folder: a name as the menu holds it is put
// behind the folder ('\' and '/' both separate; the file system ignores
// letter case), read afresh on every Read and parsed.
class WinSetupSource : public SetupSource {
 public:
  // `programFolder` ends in '\'.
  explicit WinSetupSource(std::string programFolder);
  std::shared_ptr<const IniFile> Read(const std::string& setupFileName) override;

 private:
  const std::string programFolder_;
};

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

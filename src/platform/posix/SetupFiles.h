// Setup files from the disk: the SetupSource of the launcher. A name is put
// behind the program folder with '\' read as '/', and found ignoring letter
// case; every Read reads the file afresh.
#pragma once

#include <memory>
#include <string>

#include "menu/SetupSource.h"

namespace brenvale {

// The parsed file at `path`; nullptr for anything but a regular file that
// can be read whole (a folder, a FIFO, a device, a read error).
std::shared_ptr<const IniFile> ReadSetupFile(const std::string& path);

class DiskSetupSource : public SetupSource {
 public:
  // `programFolder` ends in '/'.
  explicit DiskSetupSource(std::string programFolder);
  std::shared_ptr<const IniFile> Read(const std::string& setupFileName) override;

  // The path that a setup file name leads to, letter case resolved.
  std::string PathOf(const std::string& setupFileName) const;

 private:
  const std::string programFolder_;
};

}  // namespace brenvale

// The brand command's command line: its options, read and checked.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brenvale::brand {

// The command line as given: the options' values and the files, in pairs.
struct Options {
  std::optional<std::string> picturePath, iconPath, site, title;
  std::vector<std::string> files;
};

// The options, or nullopt when the command ends here with `status`: after
// the usage or the version, or at a mistake, which `err` tells.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err, int& status);

// Whether OUTPUT names a file that can be written; `err` says why not.
bool IsFileToWrite(const std::string& output, std::ostream& err);

}  // namespace brenvale::brand

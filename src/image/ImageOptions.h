// The image command's command line: what it names and asks for, and every
// usage error, which is found before the folder is read.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brenvale {

struct ImageOptions {
  std::string folder;  // MEDIUM_FOLDER as given
  std::string output;  // IMAGE.iso as given
  std::string label;   // --label as the disc shows it; "" when not given
  bool quiet = false;
  // IMAGE.iso names an existing folder: refused with what the survey finds,
  // so that the author learns everything at once.
  bool outputIsFolder = false;

  // The folder as the checker takes it, ending in '/'.
  std::string FolderWithSlash() const;
  // A path of the medium (relative to the folder; "" the folder itself) and
  // the output, as messages show them.
  std::string Shown(const std::string& rel) const;
  std::string ShownOutput() const;
};

// Reads `args` into `options`. When the command ends here, its exit status:
// 0 after --help or --version (on `out`), 2 after a usage error (on `err`).
std::optional<int> ParseImageOptions(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err, ImageOptions& options);

}  // namespace brenvale

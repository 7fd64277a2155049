// The image command's command line: what it names and asks for, and every
// usage error, which is found before the folder is read.
#pragma once

#include <cstdint>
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
  // SOURCE_DATE_EPOCH, seconds since 1970 (UTC): the image's own times, and
  // the latest file time it holds, so that a folder gives the same bytes
  // wherever and whenever its image is made. Unset: the clock and the files.
  std::optional<std::int64_t> epoch;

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

// Reads SOURCE_DATE_EPOCH (`value`, nullptr when unset) into `options`.
// When it is malformed, or past what ISO 9660 dates hold, the exit status
// 2 after the error on `err`, as reproducible builds ask.
std::optional<int> ReadSourceDateEpoch(const char* value, std::ostream& err, ImageOptions& options);

}  // namespace brenvale

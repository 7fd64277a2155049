/*
 * Turns the command's words and SOURCE_DATE_EPOCH into an ImageOptions, or into an exit status
 * when the command must stop there; an empty optional means go on. ParseImageOptions starts from
 * fresh options, sorts the words, tidies the label and last looks at what the output path names,
 * and the first step that returns a status ends the parse. ReadSourceDateEpoch fills in the time
 * separately and has to run after ParseImageOptions, whose reset would drop it. The Shown methods
 * escape paths for messages.
 */
#include "image/ImageOptions.h"

#include "image/ImageText.h"
#include "image/VolumeLabel.h"
#include "platform/posix/AtomicFile.h"

#ifndef BRENVALE_VERSION
#error "BRENVALE_VERSION must be defined (the project's version, from CMake)"
#endif

namespace brenvale {
namespace {

constexpr const char* kUsage =
    "usage: brenvale-image [--label LABEL] [--quiet] MEDIUM_FOLDER IMAGE.iso\n"
    "       brenvale-image --version | --help\n"
    "  Writes an ISO 9660 image of MEDIUM_FOLDER, its contents at the root, with Rock\n"
    "  Ridge (the exec bits, for Linux) and Joliet (the names as Windows shows them).\n"
    "  It checks the folder first with brenvale-check's rules (without the display's\n"
    "  geometry) and prints the findings. It refuses names that Joliet cannot hold and\n"
    "  files of 4 GiB or more, naming each, and then writes nothing.\n"
    "  --label: the volume label; default the label= of autorun.inf's [autorun], else\n"
    "  the folder's name. Joliet holds 16 characters of it, ISO 9660 32 of A-Z, 0-9, _.\n"
    "  --quiet: no progress and no closing line.\n"
    "  SOURCE_DATE_EPOCH (seconds since 1970): the image's times, and the latest file\n"
    "  time it holds; the same folder then gives the same image, byte for byte.\n"
    "  Exit status: 0 written, 1 refused (nothing written), 2 wrong usage or the folder\n"
    "  cannot be read.\n";

// The words of the command line, before what they name is looked at.
std::optional<int> ReadArguments(const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err, ImageOptions& options, bool& labelGiven) {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Returns at once, so the words after it are not examined, while a mistake before it has
    // already ended the command with 2.
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return 0;
    } else if (a == "--version") {
      out << "brenvale-image " BRENVALE_VERSION "\n";
      return 0;
    } else if (a == "--quiet" || a == "-q") {
      options.quiet = true;
    } else if (a == "--label") {
      // The bound is tested before ++i takes the next word, which is used as it stands: in
      // "--label --quiet" the label is "--quiet".
      if (i + 1 >= args.size() || labelGiven) {
        err << "brenvale-image: --label " << (labelGiven ? "given twice" : "needs a value") << "\n"
            << kUsage;
        return 2;
      }
      options.label = args[++i];
      labelGiven = true;
    } else if (a.size() > 1 && a[0] == '-') {
      err << "brenvale-image: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      // A lone "-" and an empty word land here too, because the option test needs at least two
      // characters.
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    err << "brenvale-image: give MEDIUM_FOLDER and IMAGE.iso\n" << kUsage;
    return 2;
  }
  options.folder = files[0];
  options.output = files[1];
  return std::nullopt;
}

// IMAGE.iso must name a file that a rename may put in place.
std::optional<int> CheckOutput(std::ostream& err, ImageOptions& options) {
  const std::string& output = options.output;
  if (output.empty() || output.back() == '/') {
    err << "brenvale-image: IMAGE.iso " << (output.empty() ? "is empty" : "names a folder")
        << ": give the name of the image file to write\n"
        << kUsage;
    return 2;
  }
  // A rename would put a file in the place of a pipe or a device (as root,
  // /dev/null). A folder is refused with the survey's problems.
  const std::string kind = NotARegularFile(output);
  // Compared by its text, so this literal must match the wording that NotARegularFile returns for
  // a folder; otherwise a folder would be refused below as a usage error.
  options.outputIsFolder = kind == "a folder";
  if (!kind.empty() && !options.outputIsFolder) {
    err << "brenvale-image: " << options.ShownOutput() << ": " << kind
        << ", not a file: give the name of the image file to write\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> ReadSourceDateEpoch(const char* value, std::ostream& err,
                                       ImageOptions& options) {
  // Cleared first, so that a refused value leaves no earlier time behind.
  options.epoch.reset();
  if (value == nullptr) return std::nullopt;
  // ISO 9660 dates count years from 1900 in one byte: the last is 2155.
  constexpr std::int64_t kLast = 5869583999;  // 2155-12-31 23:59:59 UTC
  const std::string text = value;
  std::int64_t seconds = 0;
  // kLast has ten digits, and the largest ten-digit number, 9999999999, fits in 64 bits, so the
  // sum below cannot overflow. An empty value, a sign or an eleventh digit, even after a leading
  // zero, is refused.
  bool valid = !text.empty() && text.size() <= 10;
  for (const char c : text) {
    valid = valid && c >= '0' && c <= '9';
    if (valid) seconds = seconds * 10 + (c - '0');
  }
  if (!valid || seconds > kLast) {
    err << "brenvale-image: SOURCE_DATE_EPOCH=" << Escaped(text)
        << " is not a time the image can hold: give the seconds since 1970-01-01 00:00 UTC "
           "(date +%s), up to "
        << kLast << " (the end of 2155), or unset it\n";
    return 2;
  }
  options.epoch = seconds;
  return std::nullopt;
}

std::string ImageOptions::FolderWithSlash() const {
  // An empty folder stays empty, since a slash alone would name the root; "disc" becomes "disc/",
  // and "disc/" is kept.
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string ImageOptions::Shown(const std::string& rel) const {
  return Escaped(rel.empty() ? folder : FolderWithSlash() + rel);
}

std::string ImageOptions::ShownOutput() const {
  return Escaped(output);
}

std::optional<int> ParseImageOptions(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err, ImageOptions& options) {
  options = ImageOptions();
  bool labelGiven = false;
  if (const auto status = ReadArguments(args, out, err, options, labelGiven)) return status;
  // The flag tells a label that was given from none: one that LabelText reduces to nothing is an
  // error, while without --label the empty text stands.
  if (labelGiven) {
    options.label = LabelText(options.label);
    if (options.label.empty()) {
      err << "brenvale-image: --label needs at least one character that is not a blank\n";
      return 2;
    }
  }
  return CheckOutput(err, options);
}

}  // namespace brenvale

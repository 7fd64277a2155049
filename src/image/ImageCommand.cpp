// The image command: the folder is checked with the checker's rules and
// surveyed whole before anything is written, so that every name and file the
// disc could not carry faithfully is reported at once and nothing is written.
// libisofs then writes the image into a temporary file beside the output,
// renamed into place only when it is complete. Each step is a unit of its
// own: the command line (ImageOptions.h), the label (VolumeLabel.h), the
// survey (Survey.h) and the writing (ImageWriter.h).
#include "image/ImageCommand.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "checker/Checker.h"
#include "image/ImageOptions.h"
#include "image/ImageText.h"
#include "image/ImageWriter.h"
#include "image/Survey.h"
#include "image/VolumeLabel.h"

namespace brenvale {
namespace {

namespace fs = std::filesystem;

// The medium folder, found readable and no folder of the running system.
struct Medium {
  std::string abs;  // without links: libisofs takes absolute paths of the local file system
  struct stat st {};
};

std::optional<Medium> OpenMedium(const ImageOptions& options, std::ostream& err) {
  Medium medium;
  DIR* probe = stat(options.folder.c_str(), &medium.st) == 0 && S_ISDIR(medium.st.st_mode)
                   ? opendir(options.folder.c_str())
                   : nullptr;
  if (probe == nullptr) {
    err << "brenvale-image: " << options.Shown("") << ": cannot read this folder\n";
    return std::nullopt;
  }
  closedir(probe);
  std::error_code ec;
  medium.abs = fs::canonical(options.folder, ec).string();
  if (ec || IsSystemFolder(medium.abs, medium.abs)) {
    err << "brenvale-image: " << options.Shown("")
        << ": the running system's own files (/proc, /sys, /dev) make no medium\n";
    return std::nullopt;
  }
  return medium;
}

// The checker's findings, which do not stop the image. False when the
// checker cannot read the folder.
bool PrintFindings(const ImageOptions& options, std::ostream& err) {
  const Report report = CheckFolder(options.FolderWithSlash(), nullptr, {});
  if (!report.readable) {
    err << "brenvale-image: " << options.Shown("") << ": cannot read this folder\n";
    return false;
  }
  err << FormatFindings(report);
  err << "brenvale-image: note: the check had no display: places, sizes and fitting were not "
         "checked; brenvale-check on the folder, with a display, checks the layout\n";
  return true;
}

// Why the output cannot be where it is: the image may not lie in the folder
// it is made of, nor be a folder.
std::vector<std::string> OutputProblems(const ImageOptions& options, const Medium& medium) {
  std::vector<std::string> problems;
  std::error_code ec;
  const fs::path outAbs = fs::weakly_canonical(fs::absolute(options.output, ec), ec);
  const fs::path inside = outAbs.lexically_relative(medium.abs);
  if (!inside.empty() && *inside.begin() != "..") {
    problems.push_back(
        "the image would lie inside the folder it is made of: write it "
        "outside");
  }
  if (options.outputIsFolder) problems.push_back("a folder: give the image's file name");
  return problems;
}

// The survey's messages, then the refusal when anything cannot go on the
// disc. False when the image is refused.
bool PrintSurvey(const ImageOptions& options, const Survey& survey,
                 const std::vector<std::string>& outputProblems, std::ostream& err) {
  const auto print = [&](const std::vector<SurveyMessage>& messages, const char* kind) {
    for (const SurveyMessage& m : messages) {
      err << options.Shown(m.path) << ": " << kind << ": " << Escaped(m.text) << "\n";
    }
  };
  print(survey.notes, "note");
  print(survey.warnings, "warning");
  print(survey.problems, "error");
  for (const std::string& text : outputProblems) {
    err << options.ShownOutput() << ": error: " << text << "\n";
  }
  const std::size_t refused = survey.problems.size() + outputProblems.size();
  if (refused == 0) return true;
  err << "brenvale-image: refused: " << refused << (refused == 1 ? " thing" : " things")
      << " above cannot go on the disc as it is; nothing written\n";
  return false;
}

void PrintWritten(const ImageOptions& options, const VolumeLabels& labels, const Survey& survey,
                  std::uint64_t written, std::chrono::steady_clock::time_point start,
                  std::ostream& out) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char time[32];
  std::snprintf(time, sizeof time, "%.1f s", seconds);
  out << "brenvale-image: wrote " << options.ShownOutput() << ": " << Mebibytes(written) << " ("
      << Thousands(written) << " bytes), label " << Quoted(labels.joliet)
      << (labels.linuxLabel == labels.joliet
              ? ""
              : " on Windows, " + Quoted(labels.linuxLabel) + " on Linux")
      << ", " << survey.files << (survey.files == 1 ? " file" : " files") << " in "
      << survey.folders + 1 << (survey.folders == 0 ? " folder" : " folders") << ", in " << time
      << "\n";
}

}  // namespace

int RunImageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool errIsTerminal) {
  ImageOptions options;
  if (const auto status = ParseImageOptions(args, out, err, options)) return *status;
  if (const auto status = ReadSourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"), err, options)) {
    return *status;
  }
  const std::optional<Medium> medium = OpenMedium(options, err);
  if (!medium || !PrintFindings(options, err)) return 2;

  const VolumeLabels labels = ChooseVolumeLabels(options.label, options.FolderWithSlash(),
                                                 fs::path(medium->abs).filename().string(), err);
  const ImagePtr image = NewImage(labels, options.epoch);
  if (!image) {
    err << "brenvale-image: libisofs cannot make an image\n";
    return 1;
  }
  const std::vector<std::string> outputProblems = OutputProblems(options, *medium);
  Survey survey(image.get(), options.epoch);
  survey.Start(medium->abs, medium->st);
  if (!PrintSurvey(options, survey, outputProblems, err)) return 1;

  const auto start = std::chrono::steady_clock::now();
  std::uint64_t written = 0;
  if (!WriteImageFile(image.get(), options, errIsTerminal, err, written)) return 1;
  if (!options.quiet) PrintWritten(options, labels, survey, written, start, out);
  return 0;
}

}  // namespace brenvale

// The checker's command: its options, then one of its three ways to run:
// the window that follows the folder (Live.h), one section as JSON, or the
// check, with the launcher's window to measure on and to take previews of
// (Preview.h) when there is a display.
#include "checker/CheckCommand.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "brand/Brand.h"
#include "checker/Checker.h"
#include "checker/Launchers.h"
#include "checker/Live.h"
#include "checker/Preview.h"
#include "checker/Rules.h"
#include "checker/WindowMeasure.h"
#include "platform/posix/BrandFile.h"
#include "platform/posix/Paths.h"
#include "ui/fltk/FltkForm.h"

namespace brenvale {
namespace {

constexpr const char* kUsage =
    "usage: brenvale-check [--json] [--no-display] [FOLDER]\n"
    "       brenvale-check --section FILE SECTION [FOLDER]\n"
    "       brenvale-check --preview DIR [--scale S] [FOLDER]\n"
    "       brenvale-check --live [--scale S] [FOLDER]\n"
    "       brenvale-check --version\n"
    "FOLDER is the distribution folder (default: the current one); FILE is a setup\n"
    "file name relative to FOLDER, as a language link names it. S is the desktop's\n"
    "scale the pictures or the window show (1, 1.25, 1.5, 2: Xft.dpi / 96); findings\n"
    "are the same at every scale. --live shows the launcher's window for FOLDER and\n"
    "follows its files as they are saved, printing the findings again at each change;\n"
    "Esc in the window or Ctrl+C ends it.\n";

struct CheckOptions {
  std::string folder = ".";  // ends in '/' once read
  bool json = false, display = true, live = false;
  bool sectionMode = false;
  std::string sectionFile, section;
  std::string previewDir;  // "" no previews
  bool scaleGiven = false;
  double scale = 1;
};

// A scale as the option gives it; false for anything but a plain number from 0.5 to 4.
bool ParseScale(const std::string& text, double& scale) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != text.npos) {
    return false;
  }
  char* end = nullptr;
  scale = std::strtod(text.c_str(), &end);
  return end != nullptr && *end == '\0' && scale >= 0.5 && scale <= 4;
}

// The words of the command line. When the command ends here, its exit
// status: 0 after --help or --version, 2 (the usage on `err`) for words it
// does not take.
std::optional<int> ReadArguments(const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err, CheckOptions& o) {
  bool folderGiven = false;
  const auto usage = [&err] {
    err << kUsage;
    return 2;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::size_t left = args.size() - i - 1;  // words after this one
    if (a == "--json") {
      o.json = true;
    } else if (a == "--live") {
      o.live = true;
    } else if (a == "--no-display") {
      o.display = false;
    } else if (a == "--section" && left >= 2) {
      o.sectionMode = true;
      o.sectionFile = args[++i];
      o.section = args[++i];
    } else if (a == "--preview" && left >= 1) {
      o.previewDir = args[++i];
    } else if (a == "--scale" && left >= 1) {
      if (!ParseScale(args[++i], o.scale)) return usage();
      o.scaleGiven = true;
    } else if (a == "--help" || a == "-h") {
      out << kUsage;
      return 0;
    } else if (a == "--version") {
      out << "brenvale-check " BRENVALE_VERSION "\n";
      return 0;
    } else if ((!a.empty() && a[0] == '-' && a != "-") || folderGiven) {
      return usage();
    } else {
      o.folder = a;
      folderGiven = true;
    }
  }
  return std::nullopt;
}

// The options, and the ways they may go together.
std::optional<int> ParseCheckOptions(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err, CheckOptions& o) {
  if (const auto status = ReadArguments(args, out, err, o)) return status;
  if (!o.folder.empty() && o.folder.back() != '/') o.folder += '/';
  // A scale is for pictures or the window; the live window reports as text alone.
  const bool scaleWithoutPictures = o.scaleGiven && o.previewDir.empty() && !o.live;
  const bool liveWithAnother =
      o.live && (o.json || !o.display || o.sectionMode || !o.previewDir.empty());
  if (scaleWithoutPictures || liveWithAnother) {
    err << kUsage;
    return 2;
  }
  return std::nullopt;
}

// Geometry is measured with the launcher's own window and fonts, at scale 1
// whatever the desktop's: findings never depend on the author's screen. No
// window without a display.
struct Surfaces {
  std::unique_ptr<FltkForm> measured;
  std::unique_ptr<FltkForm> scaled;  // the previews' window at another scale, if asked for
  DescriptionMeasure describe;
  // The Windows launcher's window, where its picture's size is another.
  // The second for the previews: a window keeps the labels of a walk past.
  std::unique_ptr<FltkForm> windows, windowsShots;
  DescriptionMeasure windowsDescribe;
};

Surfaces OpenSurfaces(const CheckOptions& o) {
  Surfaces s;
  if (!o.display || !OpenDisplay()) return s;
  // The artwork of the launcher in the folder: its picture's size is the window's.
  const std::optional<Brand> brand = ReadBrandFile(o.folder + "brenvale");
  const Artwork artwork = ArtworkOf(brand ? &*brand : nullptr, "");
  s.measured = std::make_unique<FltkForm>(artwork, 1.0);
  const bool scaled = !o.previewDir.empty() && o.scale != 1;
  // The pictures at another scale come from a window of that scale.
  if (scaled) s.scaled = std::make_unique<FltkForm>(artwork, o.scale);
  s.describe = DescriptionMeasureOf(*s.measured);
  // The same layout in the exe's window: the window's own code, with its picture.
  if (const std::optional<Brand> exe = WindowsBrandOfAnotherSize(o.folder)) {
    const Artwork windows = ArtworkOf(exe->picture.empty() ? nullptr : &*exe, "");
    s.windows = std::make_unique<FltkForm>(windows, 1.0);
    if (!o.previewDir.empty()) s.windowsShots = std::make_unique<FltkForm>(windows, o.scale);
    s.windowsDescribe = DescriptionMeasureOf(*s.windows);
  }
  return s;
}

// The previews' folder made ready, when they are asked for. False, the
// reason on `err`, when they cannot be taken.
bool PreparePreviews(const CheckOptions& o, const Surfaces& s, std::ostream& err,
                     std::unique_ptr<Previews>& previews) {
  if (o.previewDir.empty()) return true;
  if (!s.measured) {
    err << "brenvale-check: --preview needs an X display (see README)\n";
    return false;
  }
  previews = std::make_unique<Previews>(o.previewDir, s.scaled ? *s.scaled : *s.measured);
  if (s.windowsShots) previews->AlsoWindows(*s.windowsShots);
  std::string error;
  if (!previews->Prepare(error)) {
    err << "brenvale-check: " << error << "\n";
    return false;
  }
  return true;
}

// The check, its previews taken as it goes. False, the reason on `err`,
// when the folder cannot be read or the previews cannot be written.
bool Check(const CheckOptions& o, const Surfaces& s, std::ostream& err, Report& report) {
  std::unique_ptr<Previews> previews;
  if (!PreparePreviews(o, s, err, previews)) return false;
  MenuShown shown;
  if (previews) {
    shown = [&previews](const MenuModel& model, TMainForm& form) { previews->Shoot(model, form); };
  }
  // A walk of its own shoots the scaled window; the findings are those at scale 1.
  CheckSetup setup;
  setup.window = {s.measured.get(), s.describe};
  setup.windowsWindow = {s.windows.get(), s.windowsDescribe};
  setup.shown = s.scaled ? MenuShown() : shown;
  setup.machine = ThisMachine();
  report = CheckFolder(o.folder, setup);
  if (s.scaled && report.readable && !report.outOfMemory) {
    CheckFolder(o.folder, s.scaled.get(), s.describe, shown);
  }
  // The exe's window shot beside each menu: a walk of its own.
  if (previews && s.windowsShots && report.readable && !report.outOfMemory) {
    CheckFolder(o.folder, s.windowsShots.get(), s.windowsDescribe,
                [&previews](const MenuModel& model, TMainForm& form) {
                  previews->ShootWindows(model, form);
                });
  }
  if (!report.readable) {
    err << "brenvale-check: " << o.folder << ": cannot read this folder\n";
    return false;
  }
  if (report.outOfMemory) {
    err << "brenvale-check: " << o.folder
        << ": out of memory: the check could not finish, so it reports nothing\n";
    return false;
  }
  std::string error;
  if (previews && !previews->Finish(report, error)) {
    err << "brenvale-check: " << error << "\n";
    return false;
  }
  return true;
}

void PrintReport(const CheckOptions& o, const Report& report, std::ostream& out) {
  if (o.json) {
    out << ModelJson(report);
    return;
  }
  out << FormatFindings(report);
  struct stat st {};
  const std::string launcher = o.folder + "brenvale";
  if (lstat(launcher.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    out << rules::UnbrandedNote(ReadBrandFile(launcher).has_value());
  }
  if (!report.geometryChecked) {
    out << "brenvale-check: note: no display: places, sizes and fitting were not checked\n";
  }
}

// The command, as RunCheckCommand runs it.
int RunChecked(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CheckOptions o;
  if (const auto status = ParseCheckOptions(args, out, err, o)) return *status;
  if (o.live) {
    LiveOptions live;
    live.folder = o.folder;
    if (o.scaleGiven) live.scale = o.scale;
    return RunLive(live, out, err);
  }
  if (o.sectionMode) {
    out << SectionJson(ResolveCase(o.folder + SlashPath(o.sectionFile)), o.section);
    return 0;
  }
  const Surfaces surfaces = OpenSurfaces(o);
  Report report;
  if (!Check(o, surfaces, err, report)) return 2;
  PrintReport(o, report, out);
  return report.Fails() ? 1 : 0;
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Running out of memory anywhere is an error, never a report cut short.
  try {
    return RunChecked(args, out, err);
  } catch (const std::bad_alloc&) {
    out.flush();
    err << "brenvale-check: out of memory: the command could not finish\n";
    return 2;
  }
}

}  // namespace brenvale

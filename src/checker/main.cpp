// brenvale-check: reads a distribution folder as the launcher does and
// reports every problem at once. It writes nothing.
//
//   brenvale-check [--json] [--no-display] [FOLDER]
//   brenvale-check --section FILE SECTION [FOLDER]
//   brenvale-check --preview DIR [--scale S] [FOLDER]
//                                 (pictures of every menu into DIR, at scale S)
//   brenvale-check --live [--scale S] [FOLDER]
//                                 (the launcher's window, following the files)
//   brenvale-check --version
//
// Exit status: 0 no findings, 1 findings, 2 the folder cannot be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "brand/Brand.h"
#include "checker/Checker.h"
#include "checker/Live.h"
#include "checker/Preview.h"
#include "checker/WindowMeasure.h"
#include "platform/posix/Paths.h"
#include "ui/fltk/FltkForm.h"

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

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// A scale as the option gives it; false for anything but a plain number from 0.5 to 4.
bool ParseScale(const std::string& text, double& scale) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != text.npos) {
    return false;
  }
  char* end = nullptr;
  scale = std::strtod(text.c_str(), &end);
  return end != nullptr && *end == '\0' && scale >= 0.5 && scale <= 4;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brenvale;
  bool json = false, display = true;
  std::string folder = ".", sectionFile, section, previewDir;
  bool sectionMode = false, folderGiven = false, scaleGiven = false, live = false;
  double scale = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--live") {
      live = true;
    } else if (a == "--no-display") {
      display = false;
    } else if (a == "--section" && i + 2 < argc) {
      sectionMode = true;
      sectionFile = argv[++i];
      section = argv[++i];
    } else if (a == "--preview" && i + 1 < argc) {
      previewDir = argv[++i];
    } else if (a == "--scale" && i + 1 < argc) {
      if (!ParseScale(argv[++i], scale)) return Usage();
      scaleGiven = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::puts("brenvale-check " BRENVALE_VERSION);
      return 0;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage();
    } else if (!folderGiven) {
      folder = a;
      folderGiven = true;
    } else {
      return Usage();
    }
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (scaleGiven && previewDir.empty() && !live) return Usage();
  if (live) {
    if (json || !display || sectionMode || !previewDir.empty()) return Usage();
    LiveOptions options;
    options.folder = folder;
    if (scaleGiven) options.scale = scale;
    return RunLive(options, std::cout, std::cerr);
  }

  if (sectionMode) {
    std::cout << SectionJson(ResolveCase(folder + SlashPath(sectionFile)), section);
    return 0;
  }

  // Geometry is measured with the launcher's own window and fonts, at scale 1
  // whatever the desktop's: findings never depend on the author's screen.
  std::unique_ptr<FltkForm> surface, scaledSurface;
  DescriptionMeasure describe;
  if (display && OpenDisplay()) {
    // The artwork of the launcher in the folder: its picture's size is the window's.
    const std::optional<Brand> brand = ReadBrandFile(folder + "brenvale");
    const Artwork artwork = ArtworkOf(brand ? &*brand : nullptr, "");
    surface = std::make_unique<FltkForm>(artwork, 1.0);
    // The pictures at another scale come from a window of that scale.
    if (!previewDir.empty() && scale != 1) {
      scaledSurface = std::make_unique<FltkForm>(artwork, scale);
    }
    describe = DescriptionMeasureOf(*surface);
  }
  std::unique_ptr<Previews> previews;
  MenuShown shown;
  if (!previewDir.empty()) {
    if (!surface) {
      std::fprintf(stderr, "brenvale-check: --preview needs an X display (see README)\n");
      return 2;
    }
    previews = std::make_unique<Previews>(previewDir, scaledSurface ? *scaledSurface : *surface);
    std::string error;
    if (!previews->Prepare(error)) {
      std::fprintf(stderr, "brenvale-check: %s\n", error.c_str());
      return 2;
    }
    shown = [&previews](const MenuModel& model, TMainForm& form) { previews->Shoot(model, form); };
  }
  // A walk of its own shoots the scaled window; the findings are those at scale 1.
  const Report report =
      CheckFolder(folder, surface.get(), describe, scaledSurface ? MenuShown() : shown);
  if (scaledSurface && report.readable) CheckFolder(folder, scaledSurface.get(), describe, shown);
  if (!report.readable) {
    std::fprintf(stderr, "brenvale-check: %s: cannot read this folder\n", folder.c_str());
    return 2;
  }
  if (previews) {
    std::string error;
    if (!previews->Finish(report, error)) {
      std::fprintf(stderr, "brenvale-check: %s\n", error.c_str());
      return 2;
    }
  }
  if (json) {
    std::cout << ModelJson(report);
  } else {
    std::cout << FormatFindings(report);
    if (!report.geometryChecked) {
      std::cout << "brenvale-check: note: no display: places, sizes and fitting were not checked\n";
    }
  }
  return report.findings.empty() ? 0 : 1;
}

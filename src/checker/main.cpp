// brenvale-check: reads a distribution folder as the launcher does and
// reports every problem at once. It writes nothing.
//
//   brenvale-check [--json] [--no-display] [FOLDER]
//   brenvale-check --section FILE SECTION [FOLDER]
//   brenvale-check --preview DIR [FOLDER]     (pictures of every menu into DIR)
//   brenvale-check --version
//
// Exit status: 0 no findings, 1 findings, 2 the folder cannot be read.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "brand/Brand.h"
#include "checker/Checker.h"
#include "checker/Preview.h"
#include "menu/Geometry.h"
#include "platform/posix/Paths.h"
#include "ui/FltkForm.h"

namespace {

constexpr const char* kUsage =
    "usage: brenvale-check [--json] [--no-display] [FOLDER]\n"
    "       brenvale-check --section FILE SECTION [FOLDER]\n"
    "       brenvale-check --preview DIR [FOLDER]\n"
    "       brenvale-check --version\n"
    "FOLDER is the distribution folder (default: the current one); FILE is a setup\n"
    "file name relative to FOLDER, as a language link names it.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brenvale;
  bool json = false, display = true;
  std::string folder = ".", sectionFile, section, previewDir;
  bool sectionMode = false, folderGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--no-display") {
      display = false;
    } else if (a == "--section" && i + 2 < argc) {
      sectionMode = true;
      sectionFile = argv[++i];
      section = argv[++i];
    } else if (a == "--preview" && i + 1 < argc) {
      previewDir = argv[++i];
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

  if (sectionMode) {
    std::cout << SectionJson(ResolveCase(folder + SlashPath(sectionFile)), section);
    return 0;
  }

  // Geometry is measured with the launcher's own window and fonts.
  std::unique_ptr<FltkForm> surface;
  DescriptionMeasure describe;
  if (display && OpenDisplay()) {
    // The artwork of the launcher in the folder: its picture's size is the window's.
    const std::optional<Brand> brand = ReadBrandFile(folder + "brenvale");
    surface = std::make_unique<FltkForm>(ArtworkOf(brand ? &*brand : nullptr, ""));
    describe = [&surface](const std::string& text) {
      return DescriptionBox::Measure(surface->fonts(), text, geometry::kDescription.width);
    };
  }
  std::unique_ptr<Previews> previews;
  MenuShown shown;
  if (!previewDir.empty()) {
    if (!surface) {
      std::fprintf(stderr, "brenvale-check: --preview needs an X display (see README)\n");
      return 2;
    }
    previews = std::make_unique<Previews>(previewDir, *surface);
    std::string error;
    if (!previews->Prepare(error)) {
      std::fprintf(stderr, "brenvale-check: %s\n", error.c_str());
      return 2;
    }
    shown = [&previews](const MenuModel& model, TMainForm& form) { previews->Shoot(model, form); };
  }
  const Report report = CheckFolder(folder, surface.get(), describe, shown);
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

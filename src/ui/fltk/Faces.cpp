#include "ui/fltk/Faces.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "menu/Look.h"
#include "ui/fltk/Resources.h"

// FLTK's Xft face of the current font; x.H declares it only for its own sources.
extern void* fl_xftfont;

namespace brenvale {
namespace {

// Family names of their own, so that another version of the same face on the
// desktop is never taken in their place.
constexpr const char* kSans = "Brenvale Sans";
constexpr const char* kDescription = "Brenvale Tahoma";

// One carried face, unpacked into an anonymous memory file kept open for the
// life of the process: nothing is written to any file system.
struct CarriedFace {
  const resources::Packed& file;
  const char* pattern;  // what fontconfig reads of the file
  const char* family;
  const resources::FaceMetrics& metrics;
  const char style;  // FLTK's style code of its name
  std::string path;  // the memory file's, once made
};

// The pages of the program's file that held a face: read once into the
// memory file, they need not stay in the program's memory as well. They are
// the file's, unchanged, so the system reads them again should anything touch
// them.
void GiveBack(const unsigned char* data, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// Fills the memory file: the face is unpacked straight into its pages, so
// that it is never in the program's memory twice.
bool Fill(int fd, const resources::Packed& file) {
  if (file.unpacked == 0 || ftruncate(fd, static_cast<off_t>(file.unpacked)) != 0) return false;
  void* pages = mmap(nullptr, file.unpacked, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pages == MAP_FAILED) return false;
  // A face that unpacks but that FreeType cannot open (a changed byte) would
  // leave FLTK without fonts: refused like one that does not unpack.
  const bool ok = resources::UnpackInto(file, static_cast<unsigned char*>(pages), file.unpacked) &&
                  FaceOpens(static_cast<const unsigned char*>(pages), file.unpacked);
  munmap(pages, file.unpacked);
  GiveBack(file.bytes, file.size);
  return ok;
}

bool MakeFile(CarriedFace& face) {
  const int fd = memfd_create("brenvale-face", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (!Fill(fd, face.file)) {
    close(fd);
    return false;
  }
  face.path = "/proc/self/fd/" + std::to_string(fd);
  return true;
}

// Adds a carried face to a fontconfig configuration under its own family
// name. What fontconfig would read of the file was read when the program was
// built (its pattern): only the memory file's name is new.
bool AddFace(FcConfig* config, const CarriedFace& face) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face.pattern));
  if (pattern == nullptr) return false;
  FcPatternDel(pattern, FC_FILE);
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(face.path.c_str()));
  FcPatternDel(pattern, FC_FAMILY);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family));
  // Rendered alike whatever the desktop's configuration asks for: a face's
  // own values win over the request's when the face is opened.
  for (const char* flag : {FC_ANTIALIAS, FC_HINTING}) FcPatternAddBool(pattern, flag, FcTrue);
  for (const char* flag : {FC_AUTOHINT, FC_EMBOLDEN, FC_EMBEDDED_BITMAP}) {
    FcPatternAddBool(pattern, flag, FcFalse);
  }
  // Hinted as GDI hints them, by the face's own instructions, so that every
  // glyph advances as far as in the Windows launcher and lines break alike.
  FcPatternAddInteger(pattern, FC_HINT_STYLE, FC_HINT_FULL);
  FcPatternAddInteger(pattern, FC_RGBA, FC_RGBA_NONE);
  FcPatternAddInteger(pattern, FC_LCD_FILTER, FC_LCD_NONE);
  FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  if (set == nullptr) {
    // fontconfig makes a configuration's set of the program's own fonts when
    // it is first given a file: one that holds no face makes it empty.
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>("/dev/null"));
    set = FcConfigGetFonts(config, FcSetApplication);
  }
  if (set == nullptr || !FcFontSetAdd(set, pattern)) {
    FcPatternDestroy(pattern);
    return false;
  }
  return true;
}

std::vector<CarriedFace>& Carried() {
  using namespace resources;
  static std::vector<CarriedFace> faces{
      {kSansRegularFace, kSansRegularPattern, kSans, kSansRegularMetrics, ' ', {}},
      {kSansBoldFace, kSansBoldPattern, kSans, kSansBoldMetrics, 'B', {}},
      {kDescriptionFace, kDescriptionPattern, kDescription, kDescriptionMetrics, ' ', {}}};
  return faces;
}

bool AddCarried(FcConfig* config) {
  for (const CarriedFace& f : Carried()) {
    if (f.path.empty() || !AddFace(config, f)) return false;
  }
  return true;
}

// The faces are found through a configuration that holds them alone, so that
// the start reads none of the desktop's configuration, fonts or caches. The
// desktop's configuration is loaded once, when a text needs a character the
// faces lack or a box needs the desktop's sans; the faces are added to it
// too, and it becomes the one that fonts are opened through.
FcConfig* g_own = nullptr;
FcConfig* g_desktop = nullptr;
bool g_desktopHasFaces = false;
bool g_carried = false;  // the faces' names are the carried faces'

FcConfig* Desktop() {
  if (g_desktop != nullptr) return g_desktop;
  g_desktop = FcInitLoadConfigAndFonts();
  if (g_desktop == nullptr) return nullptr;
  g_desktopHasFaces = AddCarried(g_desktop);
  FcConfigSetCurrent(g_desktop);
  return g_desktop;
}

FaceNames Register() {
  bool ok = true;
  for (CarriedFace& f : Carried()) ok = ok && MakeFile(f);
  if (ok) {
    g_own = FcConfigCreate();
    ok = g_own != nullptr && AddCarried(g_own) && FcConfigSetCurrent(g_own);
  }
  if (!ok) {
    // Without a configuration of their own, the desktop's serves.
    ok = Desktop() != nullptr && g_desktopHasFaces;
  }
  if (!ok) {
    return {std::string(" ") + look::kFormFace, std::string("B") + look::kFormFace,
            std::string(" ") + look::kDescriptionFace};
  }
  g_carried = true;
  return {std::string(" ") + kSans, std::string("B") + kSans, std::string(" ") + kDescription};
}

// GDI's rounding of a length in font units to pixels at `px` pixels an em.
int Scaled(unsigned units, unsigned em, int px) {
  return static_cast<int>((2 * static_cast<long long>(units) * px + em) / (2 * em));
}

// FLTK fonts of the desktop's faces that serve characters ours lack.
Fl_Font FallbackFor(Fl_Font face, unsigned ucs) {
  static std::map<std::pair<Fl_Font, unsigned>, Fl_Font> byChar;
  static std::map<std::string, Fl_Font> byName;
  static std::deque<std::string> names;  // Fl::set_font keeps the pointer
  static Fl_Font next = FL_FREE_FONT + 16;
  const auto key = std::make_pair(face, ucs);
  if (auto it = byChar.find(key); it != byChar.end()) return it->second;

  Fl_Font found = face;
  const char* faceName = Fl::get_font(face);
  const bool bold = faceName != nullptr && faceName[0] == 'B';
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, ucs);
  FcPatternAddCharSet(pat, FC_CHARSET, cs);
  FcConfig* desktop = Desktop();
  FcConfigSubstitute(desktop, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  if (FcPattern* match = desktop != nullptr ? FcFontMatch(desktop, pat, &result) : nullptr) {
    FcChar8* family = nullptr;
    FcCharSet* has = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
        FcCharSetHasChar(has, ucs)) {
      const std::string name = (bold ? "B" : " ") + std::string(reinterpret_cast<char*>(family));
      auto it = byName.find(name);
      if (it == byName.end()) {
        names.push_back(name);
        Fl::set_font(next, names.back().c_str());
        it = byName.emplace(name, next++).first;
      }
      found = it->second;
    }
    FcPatternDestroy(match);
  }
  FcCharSetDestroy(cs);
  FcPatternDestroy(pat);
  byChar.emplace(key, found);
  return found;
}

struct Run {
  Fl_Font font;
  std::size_t begin, end;
};

// The text cut where the face that shows it changes.
std::vector<Run> Runs(Fl_Font face, int px, std::string_view s) {
  std::vector<Run> runs;
  fl_font(face, px);
  auto* primary = static_cast<XftFont*>(fl_xftfont);
  const char* p = s.data();
  const char* end = s.data() + s.size();
  while (p < end) {
    int len = 1;
    const unsigned ucs = fl_utf8decode(p, end, &len);
    if (len < 1) len = 1;
    Fl_Font f = face;
    if (primary != nullptr && ucs >= 0x20 && !XftCharExists(fl_display, primary, ucs)) {
      f = FallbackFor(face, ucs);
    }
    const auto at = static_cast<std::size_t>(p - s.data());
    if (!runs.empty() && runs.back().font == f) {
      runs.back().end = at + static_cast<std::size_t>(len);
    } else {
      runs.push_back({f, at, at + static_cast<std::size_t>(len)});
    }
    p += len;
  }
  return runs;
}

double RunWidth(const Run& r, int px, std::string_view s) {
  fl_font(r.font, px);
  return fl_width(s.data() + r.begin, static_cast<int>(r.end - r.begin));
}

}  // namespace

bool FaceOpens(const unsigned char* data, std::size_t size) {
  // One library for the process: opening a face from memory reads its table
  // directory and header only.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  FT_Face face = nullptr;
  if (library == nullptr ||
      FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &face) != 0) {
    return false;
  }
  FT_Done_Face(face);
  return true;
}

const FaceNames& BuiltInFaces() {
  static const FaceNames names = Register();
  return names;
}

void UseDesktopFaces() {
  Desktop();
}

bool DesktopFacesLoaded() {
  return g_desktop != nullptr;
}

double TextWidth(Fl_Font face, int px, std::string_view utf8) {
  double w = 0;
  for (const Run& r : Runs(face, px, utf8)) w += RunWidth(r, px, utf8);
  fl_font(face, px);
  return w;
}

void DrawText(Fl_Font face, int px, std::string_view utf8, int x, int baseline) {
  double pen = x;
  for (const Run& r : Runs(face, px, utf8)) {
    fl_font(r.font, px);
    fl_draw(utf8.data() + r.begin, static_cast<int>(r.end - r.begin), static_cast<int>(pen + 0.5),
            baseline);
    pen += fl_width(utf8.data() + r.begin, static_cast<int>(r.end - r.begin));
  }
  fl_font(face, px);
}

LineMetrics FaceLines(Fl_Font face, int px) {
  if (const char* name = Fl::get_font(face); g_carried && name != nullptr) {
    for (const CarriedFace& f : Carried()) {
      if (name[0] == f.style && std::string_view(name + 1) == f.family) {
        return {Scaled(f.metrics.winAscent, f.metrics.unitsPerEm, px),
                Scaled(f.metrics.winDescent, f.metrics.unitsPerEm, px)};
      }
    }
  }
  fl_font(face, px);
  return {fl_height() - fl_descent(), fl_descent()};
}

Ink TextInk(Fl_Font face, int px, std::string_view utf8) {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  double pen = 0;
  for (const Run& r : Runs(face, px, utf8)) {
    fl_font(r.font, px);
    int dx, dy, w, h;
    fl_text_extents(utf8.data() + r.begin, static_cast<int>(r.end - r.begin), dx, dy, w, h);
    if (w > 0 && h > 0) {
      const int x0 = static_cast<int>(pen + 0.5) + dx;
      left = any ? std::min(left, x0) : x0;
      top = any ? std::min(top, dy) : dy;
      right = any ? std::max(right, x0 + w) : x0 + w;
      bottom = any ? std::max(bottom, dy + h) : dy + h;
      any = true;
    }
    pen += fl_width(utf8.data() + r.begin, static_cast<int>(r.end - r.begin));
  }
  fl_font(face, px);
  return any ? Ink{left, top, right - left, bottom - top} : Ink{};
}

}  // namespace brenvale

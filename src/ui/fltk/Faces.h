// The faces the launcher carries: Liberation Sans regular and bold for the
// entry labels and a Tahoma-compatible face for the description, registered
// with fontconfig from memory, so the window looks alike on every desktop.
// Text is measured and drawn in runs: characters a face lacks come from the
// desktop's fonts, whose configuration is loaded only then.
#pragma once

#include <FL/Enumerations.H>

#include <cstddef>
#include <string>
#include <string_view>

namespace brenvale {

// FLTK font names of the three faces (the first character is FLTK's style
// code). Without the built-in faces they name the desktop's equivalents.
struct FaceNames {
  std::string regular, bold, description;
};
// Registers the built-in faces once (the display must be open) and returns
// the names to give Fl::set_font.
const FaceNames& BuiltInFaces();
// From here on, fonts are also found among the desktop's (its sans, say),
// the built-in faces still under their own names. Loaded once.
void UseDesktopFaces();
// Whether the desktop's font configuration has been loaded.
bool DesktopFacesLoaded();
// Whether FreeType opens the face in `data`, as the window's fonts will: a
// carried face that does not is dropped, and the desktop's faces serve.
bool FaceOpens(const unsigned char* data, std::size_t size);

// Width in pixels, as FLTK's fl_width gives it, of UTF-8 text in `face`.
double TextWidth(Fl_Font face, int px, std::string_view utf8);
// Draws UTF-8 text with its baseline at `baseline`, in the current colour.
void DrawText(Fl_Font face, int px, std::string_view utf8, int x, int baseline);

// A face's ascent and descent in pixels at `px` pixels a character. For the
// carried faces they are what Windows gives for that character height (the
// face's usWinAscent and usWinDescent scaled to the em and rounded), so that
// lines are as far apart and labels as high as the Windows launcher's; for
// the desktop's faces, Xft's.
struct LineMetrics {
  int ascent = 0, descent = 0;
  int Height() const { return ascent + descent; }
};
LineMetrics FaceLines(Fl_Font face, int px);

// The pixels that drawing would touch, from the pen position at the baseline.
struct Ink {
  int dx = 0, dy = 0, w = 0, h = 0;
};
Ink TextInk(Fl_Font face, int px, std::string_view utf8);

}  // namespace brenvale

// The menu window's controls on FLTK: the picture, the description box, the
// two connector lines and the entry labels. They only draw themselves: the
// window takes every pointer event and key and hands it to the menu logic
// through WindowEvents, which says which control it belongs to. The hotspots
// paint nothing, so they are no widgets at all.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <string>
#include <vector>

#include "menu/FormSurface.h"
#include "menu/Look.h"
#include "menu/MadeUpMoves.h"
#include "menu/Text.h"

namespace brenvale {

inline Fl_Color FlColour(look::Rgb c) {
  return fl_rgb_color(c.r, c.g, c.b);
}

// What the window reports, in its own (screen) pixels; FltkForm implements it.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void PointerMoved(int x, int y) = 0;
  virtual void ButtonDown(PointerButton button, int x, int y) = 0;
  virtual void ButtonUp(PointerButton button, int x, int y) = 0;
  virtual void KeyDown(int key, TShiftState shift) = 0;
};

// Font faces and the desktop's scale. The layout is made in picture pixels;
// the window shows each of them as `scale` screen pixels, as Windows scales
// a program that does not say it knows about scaling, but with fonts drawn
// sharp at the scaled size rather than stretched.
struct Fonts {
  Fl_Font regular = 0;
  Fl_Font bold = 0;
  Fl_Font description = 0;
  double scale = 1;  // screen pixels per picture pixel
  // Pixel size of a font of `points` on the screen: at 96 dots per inch, scaled.
  int Px(int points) const;
  // The same size at scale 1, from which the underline's place and thickness follow.
  static int PicturePx(int points);
  // A place or size in picture pixels on the screen.
  int Screen(int picture) const;
  // The picture pixel that holds a screen pixel.
  int PictureAt(int screen) const;
  // A measured screen length in picture pixels, rounded up: what the layout
  // places beside a text (the connector, the window's edge) then never runs
  // into what the text paints.
  int Picture(int screen) const;
  Fl_Font Face(TFontStyles style) const { return (style & fsBold) ? bold : regular; }
};

// imBack: the background picture.
// The background picture. The X server holds it from its first paint on, in
// its own pixel format, and every repaint copies it from there; the
// program's own copy of the pixels is given back once they are sent.
class PictureBox : public Fl_Widget {
 public:
  // `pixels`: w x h pixels of `depth` bytes (3, RGB, or 4, RGBA), row by row.
  PictureBox(int w, int h, std::vector<unsigned char> pixels, int depth);
  ~PictureBox() override;
  void draw() override;

 private:
  void Upload();

  std::vector<unsigned char> pixels_;
  int depth_;
  Fl_Offscreen pixmap_ = 0;
};

// laDescription: word-wrapped, vertically centred, transparent, clipped.
// Placed in screen pixels; `pictureWidth` is its width in picture pixels,
// which the words are wrapped to.
class DescriptionBox : public Fl_Widget {
 public:
  DescriptionBox(int x, int y, int w, int h, int pictureWidth, const Fonts& fonts);
  void SetText(const std::string& bytes);
  // Widest line and height of `bytes` laid out as the box lays it out, in
  // picture pixels, wrapped to `width` picture pixels.
  static TSize Measure(const Fonts& fonts, const std::string& bytes, int width);
  // Each line of `bytes` as the box draws it: its text shown, and its width
  // and the line height in picture pixels, wrapped to `width` picture pixels.
  struct Line {
    std::string shown;
    int width = 0;
  };
  static std::vector<Line> Lines(const Fonts& fonts, const std::string& bytes, int width,
                                 int& lineHeight);
  void draw() override;

 private:
  const int pictureWidth_;
  const Fonts& fonts_;
  std::string text_;  // as UTF-8, '&' a prefix marker
};

// shVert and shHorz: solid entry-red bars.
class LineShape : public Fl_Widget {
 public:
  LineShape(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
  void draw() override;
};

// One entry label: transparent text fitted to its caption, '&' a prefix
// marker, '@' shown as itself. The label is placed in picture pixels; the
// widget stands at that place scaled to the screen, sized in screen pixels.
class EntryLabelWidget : public Fl_Widget {
 public:
  EntryLabelWidget(const LabelSpec& spec, const Fonts& fonts);
  void SetStyle(TFontStyles style);
  // Marks for repainting all that the label paints, its glyphs' ink included.
  void Damage();
  TFontStyles style() const { return style_; }
  const std::string& shown() const { return text_.shown; }
  void draw() override;

 private:
  void Fit();
  const int px_;
  const int underlineOffset_, underlineThickness_;
  TFontStyles style_;
  PrefixedText text_;
  const Fonts& fonts_;
  int inkLeft_ = 0, inkTop_ = 0, inkW_ = 0, inkH_ = 0;  // from the label's corner
};

// The menu window: every pointer event and key goes to WindowEvents, none to
// a control, and no focus ever moves.
class MenuWindow : public Fl_Double_Window {
 public:
  MenuWindow(int w, int h, WindowEvents& events);
  ~MenuWindow() override;
  int handle(int event) override;
  // An X pointer event of this window, as the server sent it (not FLTK's).
  void PointerEvent(const XEvent& e);
  // Draws every visible control into the current drawable, as a full repaint does.
  void DrawAll();

 private:
  WindowEvents& events_;
  MadeUpMoves moves_;  // the pointer's own moves, told from the system's
};

// An FLTK key and modifier state as the key map's codes and set; 0 for keys
// the map does not know.
int MapKey(int flKey);
TShiftState MapShift(int flState);

// Marks a window area for repainting, so that a transparent control that
// changed or moved is drawn over a fresh background.
void DamageArea(Fl_Widget* w);
// The same for a rectangle of `w`'s window; what lies outside the client area is left out.
void DamageRect(Fl_Widget* w, int x, int y, int width, int height);

}  // namespace brenvale

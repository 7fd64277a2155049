#include "ui/fltk/Widgets.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "menu/Mains.h"
#include "menu/Geometry.h"
#include "ui/fltk/Faces.h"

namespace brenvale {
namespace {

void SetEntryRed() {
  fl_color(FlColour(look::kEntryRed));
}

// Underline thickness and offset below the baseline for a font of `px`
// picture pixels; on the screen both are scaled as the rest of the picture.
int UnderlineThickness(const Fonts& fonts, int px) {
  return std::max(1, fonts.Screen(look::UnderlineThickness(px)));
}
int UnderlineOffset(const Fonts& fonts, int px) {
  return fonts.Screen(look::UnderlineOffset(px));
}

// A rectangle cut to the window's client area; false when nothing is left.
// X coordinates are 16 bits wide: a label far below the window would wrap
// round and paint inside it, so nothing outside is ever handed to X.
bool ClipToWindow(const Fl_Widget* w, int& x, int& y, int& width, int& height) {
  const Fl_Window* win = w->window();
  if (win == nullptr) return false;
  const long long x0 = std::max<long long>(x, 0), y0 = std::max<long long>(y, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(x) + width, win->w());
  const long long y1 = std::min<long long>(static_cast<long long>(y) + height, win->h());
  if (x1 <= x0 || y1 <= y0) return false;
  x = static_cast<int>(x0), y = static_cast<int>(y0);
  width = static_cast<int>(x1 - x0), height = static_cast<int>(y1 - y0);
  return true;
}

void FillInWindow(const Fl_Widget* w, int x, int y, int width, int height) {
  if (ClipToWindow(w, x, y, width, height)) fl_rectf(x, y, width, height);
}

void DrawUnderline(const Fl_Widget* w, Fl_Font face, const std::string& s, std::size_t at,
                   std::size_t len, int x, int baseline, int px, int offset, int thickness) {
  const int ux = x + static_cast<int>(TextWidth(face, px, std::string_view(s).substr(0, at)));
  const int uw = static_cast<int>(TextWidth(face, px, std::string_view(s).substr(at, len)) + 0.5);
  FillInWindow(w, ux, baseline + offset, uw, thickness);
}

}  // namespace

int Fonts::Px(int points) const {
  return static_cast<int>(std::lround(points * 96.0 / 72.0 * scale));
}

int Fonts::PicturePx(int points) {
  return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

int Fonts::Screen(int picture) const {
  return static_cast<int>(std::lround(picture * scale));
}

int Fonts::PictureAt(int screen) const {
  return static_cast<int>(std::floor(screen / scale + 1e-9));
}

int Fonts::Picture(int screen) const {
  // The small allowance keeps a length that is an exact multiple from rounding up past it.
  return static_cast<int>(std::ceil(screen / scale - 1e-9));
}

void DamageArea(Fl_Widget* w) {
  DamageRect(w, w->x(), w->y(), w->w(), w->h());
}

void DamageRect(Fl_Widget* w, int x, int y, int width, int height) {
  if (ClipToWindow(w, x, y, width, height)) w->window()->damage(FL_DAMAGE_ALL, x, y, width, height);
}

int MapKey(int flKey) {
  switch (flKey) {
    case FL_Tab:
    case 0xfe20:  // ISO_Left_Tab: X's name for Shift+Tab
      return vkTab;
    case FL_Enter:
    case FL_KP_Enter:
      return vkReturn;
    case FL_Escape:
      return vkEscape;
    case ' ':
      return vkSpace;
    case FL_Up:
      return vkUp;
    case FL_Down:
      return vkDown;
    default:
      return 0;
  }
}

TShiftState MapShift(int flState) {
  TShiftState s = 0;
  if (flState & FL_SHIFT) s |= ssShift;
  if (flState & FL_ALT) s |= ssAlt;
  if (flState & FL_CTRL) s |= ssCtrl;
  return s;
}

PictureBox::PictureBox(int w, int h, std::vector<unsigned char> pixels, int depth)
    : Fl_Widget(0, 0, w, h), pixels_(std::move(pixels)), depth_(depth) {}

PictureBox::~PictureBox() {
  if (pixmap_ != 0) fl_delete_offscreen(pixmap_);
}

namespace {

// One row of RGB (or RGBA) pixels as the server's 32-bit 0x00RRGGBB pixels in
// the image's byte order. The usual case, RGB into a little-endian image on a
// little-endian machine, takes each pixel as one four-byte word (the pixel and
// the next one's red), turned about: red, green, blue to the top three bytes,
// then down by one.
// `left` is how many bytes there are from `p` on, so that no word reads past
// the picture's end.
void ServerRow(const unsigned char* p, std::size_t left, int width, int depth, bool lsbFirst,
               char* q) {
  int x = 0;
  if (depth == 3 && lsbFirst && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
    const int words = left >= std::size_t{3} * width + 1 ? width : width - 1;
    auto one = [](const unsigned char* from, char* to) {
      std::uint32_t v;
      std::memcpy(&v, from, 4);
      v = __builtin_bswap32(v) >> 8;
      std::memcpy(to, &v, 4);
    };
    // Four at a time: the loop's own count and test once for four pixels.
    for (; x + 4 <= words; x += 4, p += 12, q += 16) {
      one(p, q);
      one(p + 3, q + 4);
      one(p + 6, q + 8);
      one(p + 9, q + 12);
    }
    for (; x < words; ++x, p += 3, q += 4) one(p, q);
  }
  for (; x < width; ++x, p += depth, q += 4) {
    const char pixel[4] = {static_cast<char>(p[2]), static_cast<char>(p[1]),
                           static_cast<char>(p[0]), 0};
    for (int i = 0; i < 4; ++i) q[i] = pixel[lsbFirst ? i : 3 - i];
  }
}

}  // namespace

void PictureBox::Upload() {
  pixmap_ = fl_create_offscreen(w(), h());
  Visual* visual = fl_visual->visual;
  XImage* band = nullptr;
  // The server's usual format, 8 bits a colour in 32-bit pixels, is written
  // here directly, a band of rows at a time; any other goes through FLTK.
  constexpr int kRows = 16;
  if (visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
      visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF) {
    band =
        XCreateImage(fl_display, visual, fl_visual->depth, ZPixmap, 0, nullptr, w(), kRows, 32, 0);
  }
  if (band != nullptr && band->bits_per_pixel == 32) {
    std::vector<char> rows(static_cast<std::size_t>(band->bytes_per_line) * kRows);
    band->data = rows.data();
    GC gc = XCreateGC(fl_display, pixmap_, 0, nullptr);
    for (int top = 0; top < h(); top += kRows) {
      const int n = std::min(kRows, h() - top);
      const bool lsbFirst = band->byte_order == LSBFirst;
      for (int y = 0; y < n; ++y) {
        const std::size_t first = static_cast<std::size_t>(top + y) * w();
        ServerRow(&pixels_[first * depth_], pixels_.size() - first * depth_, w(), depth_,
                  lsbFirst, &rows[static_cast<std::size_t>(band->bytes_per_line) * y]);
      }
      XPutImage(fl_display, pixmap_, gc, band, 0, 0, 0, top, w(), n);
    }
    XFreeGC(fl_display, gc);
    band->data = nullptr;  // the rows are the vector's
  } else {
    fl_begin_offscreen(pixmap_);
    fl_draw_image(pixels_.data(), 0, 0, w(), h(), depth_);
    fl_end_offscreen();
  }
  if (band != nullptr) XDestroyImage(band);
  std::vector<unsigned char>().swap(pixels_);
}

void PictureBox::draw() {
  if (pixmap_ == 0) Upload();
  // Only the damaged area is drawn; the clip keeps the rest.
  fl_copy_offscreen(x(), y(), w(), h(), pixmap_, 0, 0);
}

DescriptionBox::DescriptionBox(int x, int y, int w, int h, int pictureWidth, const Fonts& fonts)
    : Fl_Widget(x, y, w, h), pictureWidth_(pictureWidth), fonts_(fonts) {}

void DescriptionBox::SetText(const std::string& bytes) {
  text_ = ToDisplayUtf8(bytes);
  DamageArea(this);
}

namespace {

// The description's face, in pixels of the picture.
using look::kDescriptionPx;

// Text widths in picture pixels, measured in the font drawn on the screen:
// the words are wrapped to the box's width in the picture, so that they break
// where they break at scale 1 as nearly as the fonts allow, and since each
// width is rounded up, every line also fits the box as the screen shows it.
MeasureFn Measurer(const Fonts& fonts, Fl_Font face) {
  const int px = fonts.Screen(kDescriptionPx);
  return [&fonts, face, px](std::string_view part) {
    return fonts.Picture(static_cast<int>(TextWidth(face, px, part) + 0.5));
  };
}

}  // namespace

TSize DescriptionBox::Measure(const Fonts& fonts, const std::string& bytes, int width) {
  int lineHeight = 0;
  const std::vector<Line> lines = Lines(fonts, bytes, width, lineHeight);
  // The height of all lines as one, rounded once, as the box draws them.
  const int screenLine = FaceLines(fonts.description, fonts.Screen(kDescriptionPx)).Height();
  TSize size{0, fonts.Picture(screenLine * static_cast<int>(lines.size()))};
  for (const Line& l : lines) size.Width = std::max(size.Width, l.width);
  return size;
}

std::vector<DescriptionBox::Line> DescriptionBox::Lines(const Fonts& fonts,
                                                        const std::string& bytes, int width,
                                                        int& lineHeight) {
  fl_font(fonts.description, fonts.Screen(kDescriptionPx));
  const MeasureFn Width = Measurer(fonts, fonts.description);
  const WrappedText wrapped = WrapDescription(ToDisplayUtf8(bytes), width, Width);
  const std::string& shown = wrapped.text.shown;
  lineHeight = fonts.Picture(FaceLines(fonts.description, fonts.Screen(kDescriptionPx)).Height());
  std::vector<Line> out;
  for (const TextLine& l : wrapped.lines) {
    const std::string_view text = std::string_view(shown).substr(l.begin, l.length);
    out.push_back({std::string(text), Width(text)});
  }
  return out;
}

void DescriptionBox::draw() {
  fl_push_clip(x(), y(), w(), h());
  const int px = fonts_.Screen(kDescriptionPx);
  fl_font(fonts_.description, px);
  SetEntryRed();
  const WrappedText wrapped =
      WrapDescription(text_, pictureWidth_, Measurer(fonts_, fonts_.description));
  const std::string& s = wrapped.text.shown;
  const std::vector<TextLine>& lines = wrapped.lines;
  const LineMetrics metrics = FaceLines(fonts_.description, px);
  const int lineHeight = metrics.Height();
  const int textHeight = lineHeight * static_cast<int>(lines.size());
  int top = geometry::CentredTop(y(), h(), textHeight);
  for (const TextLine& line : lines) {
    const int baseline = top + metrics.ascent;
    DrawText(fonts_.description, px, std::string_view(s).substr(line.begin, line.length), x(),
             baseline);
    const PrefixedText& t = wrapped.text;
    if (t.mnemonicAt != std::string::npos && t.mnemonicAt >= line.begin &&
        t.mnemonicAt < line.begin + line.length) {
      const std::string lineText = s.substr(line.begin, line.length);
      DrawUnderline(this, fonts_.description, lineText, t.mnemonicAt - line.begin,
                    t.mnemonicLen, x(), baseline, px, UnderlineOffset(fonts_, kDescriptionPx),
                    UnderlineThickness(fonts_, kDescriptionPx));
    }
    top += lineHeight;
  }
  fl_pop_clip();
}

void LineShape::draw() {
  SetEntryRed();
  FillInWindow(this, x(), y(), w(), h());
}

EntryLabelWidget::EntryLabelWidget(const LabelSpec& spec, const Fonts& fonts)
    : Fl_Widget(fonts.Screen(spec.left), fonts.Screen(spec.top), 0, 0),
      px_(fonts.Px(spec.size)),
      underlineOffset_(UnderlineOffset(fonts, Fonts::PicturePx(spec.size))),
      underlineThickness_(UnderlineThickness(fonts, Fonts::PicturePx(spec.size))),
      style_(spec.style),
      text_(ApplyPrefix(ToDisplayUtf8(spec.caption))),
      fonts_(fonts) {
  Fit();
}

void EntryLabelWidget::Fit() {
  const Fl_Font face = fonts_.Face(style_);
  const int width = static_cast<int>(TextWidth(face, px_, text_.shown) + 0.5);
  const LineMetrics metrics = FaceLines(face, px_);
  size(width, metrics.Height());
  // Glyphs, bold ones above all, may reach past the advance width that the
  // label's size comes from: what is repainted takes in all of their ink.
  const Ink ink = TextInk(face, px_, text_.shown);
  const int ascent = metrics.ascent;
  const int left = std::min(0, ink.dx), top = std::min(0, ascent + ink.dy);
  inkLeft_ = left;
  inkTop_ = top;
  inkW_ = std::max(w(), ink.dx + ink.w) - left;
  inkH_ = std::max(h(), ascent + ink.dy + ink.h) - top;
}

void EntryLabelWidget::Damage() {
  DamageRect(this, x() + inkLeft_, y() + inkTop_, inkW_, inkH_);
}

void EntryLabelWidget::SetStyle(TFontStyles style) {
  if (style == style_) return;
  Damage();
  style_ = style;
  Fit();
  Damage();
}

void EntryLabelWidget::draw() {
  // Nothing outside the client area is drawn (and its place would wrap round).
  int cx = x() + inkLeft_, cy = y() + inkTop_, cw = inkW_, ch = inkH_;
  if (!ClipToWindow(this, cx, cy, cw, ch)) return;
  const Fl_Font face = fonts_.Face(style_);
  fl_font(face, px_);
  SetEntryRed();
  const std::string& s = text_.shown;
  const int baseline = y() + FaceLines(face, px_).ascent;
  DrawText(face, px_, s, x(), baseline);
  if (text_.mnemonicAt != std::string::npos) {
    DrawUnderline(this, face, s, text_.mnemonicAt, text_.mnemonicLen, x(), baseline, px_,
                  underlineOffset_, underlineThickness_);
  }
  if (style_ & fsUnderline) {
    FillInWindow(this, x(), baseline + underlineOffset_, w(), underlineThickness_);
  }
}

namespace {

// The pointer's own moves are the X server's: a MotionNotify, or the
// EnterNotify of the pointer coming back into the window, wherever it last
// was (but not the one that a window gone from over the resting pointer makes).
// FLTK's FL_MOVE stands for neither: it holds a motion back until the events
// read with it are handled (so a press read with the move that led to it
// would come first), and it makes moves up, without the pointer moving,
// while it handles something else (a control hidden or shown, a box
// closed). So moves are taken from the server's events, in the server's
// order, as FLTK reads them, and FLTK's own are left alone.
std::vector<MenuWindow*> g_windows;

int TakePointerMoves(void* event, void*) {
  const XEvent* e = static_cast<const XEvent*>(event);
  if (e->type != MotionNotify && e->type != EnterNotify && e->type != LeaveNotify) return 0;
  for (MenuWindow* w : g_windows) {
    if (w->shown() && fl_xid(w) == e->xany.window) w->PointerEvent(*e);
  }
  return 0;  // FLTK handles every event as before
}

}  // namespace

MenuWindow::MenuWindow(int w, int h, WindowEvents& events)
    : Fl_Double_Window(w, h), events_(events) {
  if (g_windows.empty()) Fl::add_system_handler(TakePointerMoves, nullptr);
  g_windows.push_back(this);
}

MenuWindow::~MenuWindow() {
  g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
  if (g_windows.empty()) Fl::remove_system_handler(TakePointerMoves);
}

void MenuWindow::PointerEvent(const XEvent& e) {
  if (e.type == LeaveNotify) {
    // Off the window the pointer left; inside it, a window came over it,
    // and the enter when that one goes is no move of the pointer's.
    const int x = e.xcrossing.x, y = e.xcrossing.y;
    moves_.Left(!(x >= 0 && y >= 0 && x < w() && y < h()));
    return;
  }
  // While a box is open the menu takes no input.
  if (Fl::modal() != nullptr && Fl::modal() != this) return;
  int x = 0, y = 0;
  if (e.type == MotionNotify) {
    x = e.xmotion.x, y = e.xmotion.y;
  } else if (e.xcrossing.detail != NotifyInferior && e.xcrossing.mode != NotifyGrab) {
    x = e.xcrossing.x, y = e.xcrossing.y;
  } else {
    return;
  }
  if (moves_.Take(x, y)) events_.PointerMoved(x, y);
}

void MenuWindow::DrawAll() {
  // As the group draws its children on a full repaint; FLTK keeps no damage
  // for a window that is not shown, so its draw() would paint nothing.
  for (int i = 0; i < children(); ++i) {
    Fl_Widget* w = child(i);
    if (!w->visible()) continue;
    w->clear_damage(FL_DAMAGE_ALL);
    w->draw();
    w->clear_damage();
  }
}

namespace {

// FLTK's buttons 1 to 3; the others (a mouse's side buttons) the menu does not know.
bool MapButton(int flButton, PointerButton& out) {
  switch (flButton) {
    case FL_LEFT_MOUSE:
      out = PointerButton::Left;
      return true;
    case FL_MIDDLE_MOUSE:
      out = PointerButton::Middle;
      return true;
    case FL_RIGHT_MOUSE:
      out = PointerButton::Right;
      return true;
    default:
      return false;
  }
}

}  // namespace

int MenuWindow::handle(int event) {
  PointerButton button = PointerButton::Left;
  switch (event) {
    case FL_ENTER:
    case FL_MOVE:
    case FL_DRAG:
      return 1;  // the server's own moves came through PointerEvent
    case FL_LEAVE:
      return 1;  // the highlight stays until the pointer comes back
    case FL_PUSH:
      // Taken even for a button the menu does not know: the release comes here then.
      if (MapButton(Fl::event_button(), button)) {
        events_.ButtonDown(button, Fl::event_x(), Fl::event_y());
      }
      return 1;
    case FL_RELEASE:
      if (MapButton(Fl::event_button(), button)) {
        events_.ButtonUp(button, Fl::event_x(), Fl::event_y());
      }
      return 1;
    case FL_KEYBOARD: {
      const int key = MapKey(Fl::event_key());
      if (key != 0) events_.KeyDown(key, MapShift(Fl::event_state()));
      return 1;  // taken: no focus moves, Esc closes nothing by itself
    }
    case FL_KEYUP:
    case FL_FOCUS:
    case FL_UNFOCUS:
      return 1;
    case FL_SHORTCUT:
      return 0;
    default:
      return Fl_Double_Window::handle(event);
  }
}

}  // namespace brenvale

#include "ui/Widgets.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "Mains.h"

namespace brenvale {
namespace {

void SetEntryRed() {
  fl_color(fl_rgb_color(kEntryRed[0], kEntryRed[1], kEntryRed[2]));
}

bool IsPointerMove(int event) {
  return event == FL_ENTER || event == FL_MOVE;
}

// The description box and the lines take the pointer where they show, with no
// handler of their own: the highlight stays while the pointer is over them.
int TakeMovesOnly(Fl_Widget* w, int event) {
  if (event == FL_ENTER) w->window()->cursor(FL_CURSOR_DEFAULT);
  return IsPointerMove(event) ? 1 : 0;
}

// Underline thickness and offset below the baseline for a font of `px` pixels.
int UnderlineThickness(int px) {
  return px >= 20 ? 2 : 1;
}
int UnderlineOffset(int px) {
  return 1 + px / 16;
}

void DrawUnderline(const std::string& s, std::size_t at, std::size_t len, int x, int baseline,
                   int px) {
  const int ux = x + static_cast<int>(fl_width(s.data(), static_cast<int>(at)));
  const int uw = static_cast<int>(fl_width(s.data() + at, static_cast<int>(len)) + 0.5);
  fl_rectf(ux, baseline + UnderlineOffset(px), uw, UnderlineThickness(px));
}

}  // namespace

int Fonts::Px(int points) const {
  return static_cast<int>(std::lround(points * dpi / 72.0));
}

void DamageArea(Fl_Widget* w) {
  if (Fl_Window* win = w->window()) {
    if (w->w() > 0 && w->h() > 0) win->damage(FL_DAMAGE_ALL, w->x(), w->y(), w->w(), w->h());
  }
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

unsigned MapShift(int flState) {
  unsigned s = 0;
  if (flState & FL_SHIFT) s |= ssShift;
  if (flState & FL_ALT) s |= ssAlt;
  if (flState & FL_CTRL) s |= ssCtrl;
  return s;
}

PictureBox::PictureBox(Fl_RGB_Image* image, WidgetEvents& events)
    : Fl_Widget(0, 0, image->w(), image->h()), image_(image), events_(events) {}

void PictureBox::draw() {
  // Only the damaged area is drawn; the clip keeps the rest.
  image_->draw(x(), y());
}

int PictureBox::handle(int event) {
  if (IsPointerMove(event)) {
    if (event == FL_ENTER) window()->cursor(FL_CURSOR_DEFAULT);
    events_.BackgroundMoved();
    return 1;
  }
  return 0;
}

Hotspot::Hotspot(int x, int y, int w, int h, WidgetEvents& events)
    : Fl_Widget(x, y, w, h), events_(events) {}

int Hotspot::handle(int event) {
  switch (event) {
    case FL_ENTER:
      window()->cursor(FL_CURSOR_HAND);
      return 1;
    case FL_MOVE:
    case FL_PUSH:  // taking the press makes the release come here
    case FL_DRAG:
      return 1;
    case FL_RELEASE:
      events_.HotspotReleased();
      return 1;
    default:
      return 0;
  }
}

DescriptionBox::DescriptionBox(int x, int y, int w, int h, const Fonts& fonts)
    : Fl_Widget(x, y, w, h), fonts_(fonts) {}

void DescriptionBox::SetText(const std::string& bytes) {
  text_ = ApplyPrefix(ExpandTabs(ToDisplayUtf8(bytes)));
  DamageArea(this);
}

namespace {

constexpr int kDescriptionPx = 13;

int Width(std::string_view part) {
  return static_cast<int>(fl_width(part.data(), static_cast<int>(part.size())) + 0.5);
}

}  // namespace

TSize DescriptionBox::Measure(const Fonts& fonts, const std::string& bytes, int width) {
  fl_font(fonts.description, kDescriptionPx);
  const std::string shown = ApplyPrefix(ExpandTabs(ToDisplayUtf8(bytes))).shown;
  const std::vector<TextLine> lines = WrapText(shown, width, Width);
  TSize size{0, fl_height() * static_cast<int>(lines.size())};
  for (const TextLine& l : lines) {
    size.Width = std::max(size.Width, Width(std::string_view(shown).substr(l.begin, l.length)));
  }
  return size;
}

void DescriptionBox::draw() {
  fl_push_clip(x(), y(), w(), h());
  fl_font(fonts_.description, kDescriptionPx);
  SetEntryRed();
  const std::string& s = text_.shown;
  const std::vector<TextLine> lines = WrapText(s, w(), Width);
  const int lineHeight = fl_height();
  const int textHeight = lineHeight * static_cast<int>(lines.size());
  // Centred vertically; the division truncates toward zero.
  int top = y() + (h() - textHeight) / 2;
  for (const TextLine& line : lines) {
    const int baseline = top + lineHeight - fl_descent();
    fl_draw(s.data() + line.begin, static_cast<int>(line.length), x(), baseline);
    if (text_.mnemonicAt != std::string::npos && text_.mnemonicAt >= line.begin &&
        text_.mnemonicAt < line.begin + line.length) {
      const std::string lineText = s.substr(line.begin, line.length);
      DrawUnderline(lineText, text_.mnemonicAt - line.begin, text_.mnemonicLen, x(), baseline,
                    kDescriptionPx);
    }
    top += lineHeight;
  }
  fl_pop_clip();
}

int DescriptionBox::handle(int event) {
  return TakeMovesOnly(this, event);
}

void LineShape::draw() {
  SetEntryRed();
  fl_rectf(x(), y(), w(), h());
}

int LineShape::handle(int event) {
  return TakeMovesOnly(this, event);
}

EntryLabelWidget::EntryLabelWidget(LabelId id, const LabelSpec& spec, const Fonts& fonts,
                                   WidgetEvents& events)
    : Fl_Widget(spec.left, spec.top, 0, 0),
      id_(id),
      px_(fonts.Px(spec.size)),
      hand_(spec.handCursor),
      style_(spec.style),
      text_(ApplyPrefix(ToDisplayUtf8(spec.caption))),
      fonts_(fonts),
      events_(events) {
  Fit();
}

void EntryLabelWidget::Fit() {
  fl_font(fonts_.Face(style_), px_);
  const int width =
      static_cast<int>(fl_width(text_.shown.data(), static_cast<int>(text_.shown.size())) + 0.5);
  size(width, fl_height());
}

void EntryLabelWidget::SetStyle(TFontStyles style) {
  if (style == style_) return;
  DamageArea(this);
  style_ = style;
  Fit();
  DamageArea(this);
}

void EntryLabelWidget::draw() {
  fl_font(fonts_.Face(style_), px_);
  SetEntryRed();
  const std::string& s = text_.shown;
  const int baseline = y() + fl_height() - fl_descent();
  fl_draw(s.data(), static_cast<int>(s.size()), x(), baseline);
  if (text_.mnemonicAt != std::string::npos) {
    DrawUnderline(s, text_.mnemonicAt, text_.mnemonicLen, x(), baseline, px_);
  }
  if (style_ & fsUnderline) {
    fl_rectf(x(), baseline + UnderlineOffset(px_), w(), UnderlineThickness(px_));
  }
}

int EntryLabelWidget::handle(int event) {
  if (detached_) return event == FL_RELEASE || event == FL_DRAG ? 1 : 0;
  switch (event) {
    case FL_ENTER:
      window()->cursor(hand_ ? FL_CURSOR_HAND : FL_CURSOR_DEFAULT);
      events_.LabelMoved(id_);
      return 1;
    case FL_MOVE:
    case FL_DRAG:  // while a button is held, every move belongs to the pressed label
      events_.LabelMoved(id_);
      return 1;
    case FL_PUSH:
      events_.LabelPressed(id_);
      return 1;
    case FL_RELEASE:
      return 1;
    default:
      return 0;
  }
}

MenuWindow::MenuWindow(int w, int h, WidgetEvents& events)
    : Fl_Double_Window(w, h), events_(events) {}

int MenuWindow::handle(int event) {
  switch (event) {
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

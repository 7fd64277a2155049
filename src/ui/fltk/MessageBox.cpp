#include "ui/fltk/MessageBox.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu/Text.h"
#include "ui/fltk/Desktop.h"
#include "ui/fltk/Faces.h"
#include "ui/fltk/Widgets.h"

namespace brenvale {
namespace {

Fl_Window* g_open = nullptr;
std::string g_openText;

constexpr Fl_Font kFace = FL_HELVETICA;

// The box's measures at scale 1; on a scaled desktop the box is scaled as
// the menu window is (see Scaled).
struct Metrics {
  int margin = 14;
  int icon = 32;
  int maxTextWidth = 420;
  int buttonW = 88, buttonH = 28;
  int px = 14;  // the text's and the button's font
  // Room that a window manager's title bar and frame take around a box.
  int frame = 48;
};

Metrics Scaled(double scale) {
  if (!(scale > 0)) scale = 1;
  auto s = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  const Metrics one;
  Metrics m;
  m.margin = s(one.margin);
  m.icon = s(one.icon);
  m.maxTextWidth = s(one.maxTextWidth);
  m.buttonW = s(one.buttonW);
  m.buttonH = s(one.buttonH);
  m.px = s(one.px);
  m.frame = s(one.frame);
  return m;
}

// The system's stop sign: a red disc with a white cross.
class StopIcon : public Fl_Widget {
 public:
  StopIcon(int x, int y, int size) : Fl_Widget(x, y, size, size) {}
  void draw() override {
    fl_color(FlColour(look::kStopSign));
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    // Drawn for 32 pixels: the cross from 10 to 22, 4 wide.
    const int a = (w() * 10 + 16) / 32, b = (w() * 22 + 16) / 32;
    fl_line_style(FL_SOLID | FL_CAP_ROUND, std::max(1, (w() * 4 + 16) / 32));
    fl_line(x() + a, y() + a, x() + b, y() + b);
    fl_line(x() + b, y() + a, x() + a, y() + b);
    fl_line_style(0);
  }
};

// Lines drawn as they are: no '@' symbols, no '&' prefixes.
class PlainText : public Fl_Widget {
 public:
  PlainText(int x, int y, int w, int h, std::vector<std::string> lines, int px)
      : Fl_Widget(x, y, w, h), lines_(std::move(lines)), px_(px) {}
  void draw() override {
    fl_font(kFace, px_);
    fl_color(FL_BLACK);
    int top = y();
    for (const std::string& line : lines_) {
      fl_draw(line.data(), static_cast<int>(line.size()), x(), top + fl_height() - fl_descent());
      top += fl_height();
    }
  }

 private:
  std::vector<std::string> lines_;
  int px_;
};

// The one button, its text drawn as it is written, centred, like PlainText.
class PlainButton : public Fl_Button {
 public:
  PlainButton(int x, int y, int w, int h, std::string text, int px)
      : Fl_Button(x, y, w, h), text_(std::move(text)), px_(px) {
    // The label names the button for whoever reads the widgets, but is not
    // drawn, and no '&' in it makes a key press it.
    copy_label(text_.c_str());
    clear_flag(SHORTCUT_LABEL);
  }
  void draw() override {
    draw_box(value() ? down_box() : box(), color());
    fl_font(kFace, px_);
    fl_color(FL_BLACK);
    const int tw = static_cast<int>(fl_width(text_.data(), static_cast<int>(text_.size())) + 0.5);
    fl_push_clip(x() + 2, y(), w() - 4, h());
    fl_draw(text_.data(), static_cast<int>(text_.size()), x() + (w() - tw) / 2,
            y() + (h() + fl_height()) / 2 - fl_descent());
    fl_pop_clip();
    if (Fl::focus() == this) draw_focus();
  }

 private:
  std::string text_;
  int px_;
};

int Width(std::string_view s) {
  return static_cast<int>(fl_width(s.data(), static_cast<int>(s.size())) + 0.5);
}

class BoxWindow : public Fl_Window {
 public:
  using Fl_Window::Fl_Window;
  int handle(int event) override {
    if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
      const int key = Fl::event_key();
      if (key == FL_Enter || key == FL_KP_Enter || key == FL_Escape || key == ' ') {
        hide();
        return 1;
      }
      if ((Fl::event_state() & FL_CTRL) != 0 && (key == 'c' || key == FL_Insert)) {
        // People quote a box's text when they ask for help: Ctrl+C puts it
        // on the clipboard, laid out as the system boxes of Windows do.
        const std::string rule = "---------------------------\n";
        const std::string all =
            rule + label() + "\n" + rule + text + "\n" + rule + button + "\n" + rule;
        Fl::copy(all.data(), static_cast<int>(all.size()), 1);
        return 1;
      }
      if (event == FL_KEYBOARD) return 1;  // Tab and the rest stay with the box
    }
    return Fl_Window::handle(event);
  }
  void draw() override {
    drawn = true;
    Fl_Window::draw();
  }
  bool drawn = false;  // it has been exposed and painted once
  std::string text;    // whole, as UTF-8 with '\n' line breaks
  std::string button;  // UTF-8
};

// One line: a button's text has no line breaks to keep.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

// Where the box's parts go.
struct BoxLayout {
  std::vector<std::string> lines;
  int textW = 0, textH = 0;
  int buttonW = 0;
  int w = 0, h = 0;  // the whole box, frame left out
};

// What does not fit is cut, and the last line shown says so.
void CutToLines(std::vector<std::string>& lines, int maxLines, int width) {
  if (static_cast<int>(lines.size()) <= maxLines) return;
  lines.resize(static_cast<std::size_t>(maxLines));
  std::string& last = lines.back();
  while (!last.empty() && Width(last + "\xE2\x80\xA6") > width) {
    last.erase(PreviousCharacter(last, last.size()));
  }
  last += "\xE2\x80\xA6";
}

// The box for a screen of `sw` x `sh`: the whole box, frame included, fits it.
BoxLayout LayOutBox(const std::string& shown, const std::string& buttonText, const Metrics& m,
                    double scale, int sw, int sh) {
  BoxLayout b;
  const int textRoom = std::max(80, std::min(m.maxTextWidth, sw - m.frame - m.margin * 3 - m.icon));
  b.lines = BoxLines(shown, textRoom, scale);
  fl_font(kFace, m.px);
  const int lineH = fl_height();
  CutToLines(b.lines, std::max(1, (sh - m.frame - m.margin * 3 - m.buttonH) / lineH), textRoom);
  int tw = 0;
  for (const std::string& l : b.lines) tw = std::max(tw, Width(l));
  b.textW = std::min(std::max(tw, static_cast<int>(std::lround(200 * (scale > 0 ? scale : 1)))),
                     textRoom);
  b.textH = std::max(m.icon, lineH * static_cast<int>(b.lines.size()));
  // A longer word than "OK" widens the button, and the box where it must,
  // as far as the screen allows; the rest of a still longer one is cut.
  b.buttonW =
      std::min(std::max(m.buttonW, Width(buttonText) + m.margin * 2), sw - m.frame - m.margin * 2);
  b.w = std::max(m.margin * 3 + m.icon + b.textW, b.buttonW + m.margin * 2);
  b.h = m.margin * 3 + b.textH + m.buttonH;
  return b;
}

// The stop icon, the text and the button, into `box` as `b` places them
// (the text takes `b`'s lines).
void AddParts(BoxWindow& box, BoxLayout& b, const Metrics& m) {
  new StopIcon(m.margin, m.margin, m.icon);
  new PlainText(m.margin * 2 + m.icon, m.margin, b.textW, b.textH, std::move(b.lines), m.px);
  auto* ok = new PlainButton((b.w - b.buttonW) / 2, b.h - m.margin - m.buttonH, b.buttonW,
                             m.buttonH, box.button, m.px);
  ok->callback([](Fl_Widget* button, void*) { button->window()->hide(); });
  box.end();
}

// Shows `box` as a dialog of `owner` and returns when it has been closed,
// with the box on record as the one open meanwhile.
void RunModal(BoxWindow& box, Fl_Window* owner) {
  // Boxes do not nest here, but keep the outer one's record if they ever do.
  Fl_Window* outer = g_open;
  std::string outerText = std::move(g_openText);
  g_open = &box;
  g_openText = box.text;
  box.show();
  MakeDialogOf(&box, owner);
  // Not wait_for_expose(): it never returns for a box hidden before its
  // first expose (a window manager's close, or a test closing every box).
  while (box.shown() && !box.drawn) Fl::wait();
  if (box.shown()) TakeFocus(&box);
  while (box.shown()) Fl::wait();
  g_open = outer;
  g_openText = std::move(outerText);
}

}  // namespace

std::vector<std::string> BoxLines(const std::string& text, int width, double scale) {
  fl_font(kFace, Scaled(scale).px);
  std::vector<std::string> lines;
  for (const TextLine& l : WrapText(text, width, Width, LongWords::kBreak)) {
    // Blanks that end a paragraph show nothing and do not widen the box.
    const std::string_view line = std::string_view(text).substr(l.begin, l.length);
    lines.emplace_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return lines;
}

std::string BoxText(const std::string& text) {
  const std::string utf8 = ToDisplayUtf8(text);
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r') {
      out += '\n';  // alone or before a line feed
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else {
      out += utf8[i];
    }
  }
  return out;
}

Fl_Window* OpenMessageBox() {
  return g_open;
}
std::string OpenMessageBoxText() {
  return g_open != nullptr ? g_openText : std::string();
}

void RunMessageBox(const std::string& caption, const std::string& text, Fl_Window* owner,
                   double scale, const std::string& button) {
  // Boxes are the desktop's: its sans, whose configuration the menu alone never needs.
  UseDesktopFaces();
  const std::string shown = BoxText(text);
  const std::string buttonText = OneLine(ToDisplayUtf8(button));
  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh, 0);
  const Metrics m = Scaled(scale);
  BoxLayout layout = LayOutBox(shown, buttonText, m, scale, sw, sh);
  const int w = layout.w, h = layout.h;
  BoxWindow box(w, h, nullptr);
  box.copy_label(caption.c_str());
  box.text = shown;
  box.button = buttonText;
  AddParts(box, layout, m);
  box.set_modal();
  box.size_range(w, h, w, h);
  box.position(sx + (sw - w) / 2, sy + (sh - h) / 2);
  RunModal(box, owner);
}

}  // namespace brenvale

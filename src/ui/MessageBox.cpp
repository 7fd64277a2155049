#include "ui/MessageBox.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu/Text.h"
#include "ui/Desktop.h"
#include "ui/Widgets.h"

namespace brenvale {
namespace {

Fl_Window* g_open = nullptr;
std::string g_openText;

constexpr int kMargin = 14;
constexpr int kIcon = 32;
constexpr int kMaxTextWidth = 420;
constexpr int kButtonW = 88, kButtonH = 28;
constexpr Fl_Font kFace = FL_HELVETICA;
constexpr int kPx = 14;
// Room that a window manager's title bar and frame take around a box.
constexpr int kFrame = 48;

// The system's stop sign: a red disc with a white cross.
class StopIcon : public Fl_Widget {
 public:
  StopIcon(int x, int y) : Fl_Widget(x, y, kIcon, kIcon) {}
  void draw() override {
    fl_color(FlColour(look::kStopSign));
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, 4);
    fl_line(x() + 10, y() + 10, x() + 22, y() + 22);
    fl_line(x() + 22, y() + 10, x() + 10, y() + 22);
    fl_line_style(0);
  }
};

// Lines drawn as they are: no '@' symbols, no '&' prefixes.
class PlainText : public Fl_Widget {
 public:
  PlainText(int x, int y, int w, int h, std::vector<std::string> lines)
      : Fl_Widget(x, y, w, h), lines_(std::move(lines)) {}
  void draw() override {
    fl_font(kFace, kPx);
    fl_color(FL_BLACK);
    int top = y();
    for (const std::string& line : lines_) {
      fl_draw(line.data(), static_cast<int>(line.size()), x(), top + fl_height() - fl_descent());
      top += fl_height();
    }
  }

 private:
  std::vector<std::string> lines_;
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
        const std::string all = rule + label() + "\n" + rule + text + "\n" + rule + "OK\n" + rule;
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
};

// Carriage returns (alone or before a line feed) break the line.
std::string LineBreaks(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> BoxLines(const std::string& text, int width) {
  fl_font(kFace, kPx);
  std::vector<std::string> lines;
  for (const TextLine& l : WrapText(text, width, Width, LongWords::kBreak)) {
    // Blanks that end a paragraph show nothing and do not widen the box.
    const std::string_view line = std::string_view(text).substr(l.begin, l.length);
    lines.emplace_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return lines;
}

Fl_Window* OpenMessageBox() {
  return g_open;
}
std::string OpenMessageBoxText() {
  return g_open != nullptr ? g_openText : std::string();
}

void RunMessageBox(const std::string& caption, const std::string& text, Fl_Window* owner) {
  const std::string shown = LineBreaks(ToDisplayUtf8(text));
  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh, 0);

  // The whole box, frame included, fits the screen.
  const int textRoom = std::max(80, std::min(kMaxTextWidth, sw - kFrame - kMargin * 3 - kIcon));
  std::vector<std::string> lines = BoxLines(shown, textRoom);
  fl_font(kFace, kPx);
  const int lineH = fl_height();
  const int maxLines = std::max(1, (sh - kFrame - kMargin * 3 - kButtonH) / lineH);
  if (static_cast<int>(lines.size()) > maxLines) {
    // What does not fit is cut, and the last line shown says so.
    lines.resize(static_cast<std::size_t>(maxLines));
    std::string& last = lines.back();
    while (!last.empty() && Width(last + "\xE2\x80\xA6") > textRoom) {
      std::size_t cut = last.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(last[cut]) & 0xC0) == 0x80) --cut;
      last.erase(cut);
    }
    last += "\xE2\x80\xA6";
  }
  int tw = 0;
  for (const std::string& l : lines) tw = std::max(tw, Width(l));
  tw = std::min(std::max(tw, 200), textRoom);
  const int th = std::max(kIcon, lineH * static_cast<int>(lines.size()));

  const int w = kMargin * 3 + kIcon + tw;
  const int h = kMargin * 3 + th + kButtonH;
  BoxWindow box(w, h, nullptr);
  box.copy_label(caption.c_str());
  box.text = shown;
  new StopIcon(kMargin, kMargin);
  new PlainText(kMargin * 2 + kIcon, kMargin, tw, th, std::move(lines));
  auto* ok = new Fl_Button((w - kButtonW) / 2, h - kMargin - kButtonH, kButtonW, kButtonH, "OK");
  ok->callback([](Fl_Widget* b, void*) { b->window()->hide(); });
  box.end();
  box.set_modal();
  box.size_range(w, h, w, h);
  box.position(sx + (sw - w) / 2, sy + (sh - h) / 2);

  // Boxes do not nest here, but keep the outer one's record if they ever do.
  Fl_Window* outer = g_open;
  std::string outerText = std::move(g_openText);
  g_open = &box;
  g_openText = shown;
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

}  // namespace brenvale

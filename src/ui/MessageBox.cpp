#include "ui/MessageBox.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "menu/Text.h"

namespace brenvale {
namespace {

Fl_Window* g_open = nullptr;
std::string g_openText;

constexpr int kMargin = 14;
constexpr int kIcon = 32;
constexpr int kMaxTextWidth = 420;

// The system's stop sign: a red disc with a white cross.
class StopIcon : public Fl_Widget {
 public:
  StopIcon(int x, int y) : Fl_Widget(x, y, kIcon, kIcon) {}
  void draw() override {
    fl_color(fl_rgb_color(200, 30, 30));
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, 4);
    fl_line(x() + 10, y() + 10, x() + 22, y() + 22);
    fl_line(x() + 22, y() + 10, x() + 10, y() + 22);
    fl_line_style(0);
  }
};

// Text drawn as it is: no '@' symbols, no '&' prefixes.
class PlainText : public Fl_Widget {
 public:
  PlainText(int x, int y, int w, int h, std::string text)
      : Fl_Widget(x, y, w, h), text_(std::move(text)) {}
  void draw() override {
    fl_font(FL_HELVETICA, 14);
    fl_color(FL_BLACK);
    fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP | FL_ALIGN_INSIDE,
            nullptr, 0);
  }

 private:
  std::string text_;
};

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
      if (event == FL_KEYBOARD) return 1;  // Tab and the rest stay with the box
    }
    return Fl_Window::handle(event);
  }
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

Fl_Window* OpenMessageBox() {
  return g_open;
}
std::string OpenMessageBoxText() {
  return g_open != nullptr ? g_openText : std::string();
}

void RunMessageBox(const std::string& caption, const std::string& text) {
  const std::string shown = LineBreaks(ToDisplayUtf8(text));
  fl_font(FL_HELVETICA, 14);
  int tw = kMaxTextWidth, th = 0;
  fl_measure(shown.c_str(), tw, th, 0);
  tw = std::min(std::max(tw, 200), kMaxTextWidth);
  th = 0;
  fl_measure(shown.c_str(), tw, th, 0);
  th = std::min(std::max(th, kIcon), 600);

  const int w = kMargin * 3 + kIcon + tw;
  const int h = kMargin * 3 + th + 28;
  BoxWindow box(w, h, nullptr);
  box.copy_label(caption.c_str());
  new StopIcon(kMargin, kMargin);
  new PlainText(kMargin * 2 + kIcon, kMargin, tw, th, shown);
  auto* ok = new Fl_Button((w - 88) / 2, h - kMargin - 28, 88, 28, "OK");
  ok->callback([](Fl_Widget* b, void*) { b->window()->hide(); });
  box.end();
  box.set_modal();

  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh, 0);
  box.position(sx + (sw - w) / 2, sy + (sh - h) / 2);

  // Boxes do not nest here, but keep the outer one's record if they ever do.
  Fl_Window* outer = g_open;
  std::string outerText = std::move(g_openText);
  g_open = &box;
  g_openText = shown;
  box.show();
  while (box.shown()) Fl::wait();
  g_open = outer;
  g_openText = std::move(outerText);
}

}  // namespace brenvale

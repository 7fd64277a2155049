// layout_picture: draws docs/layout.png, the menu window's layout for authors.
// The launcher's own window and faces show a plain and a titled menu (the
// first with an entry highlighted, its description and connector lines); over
// them go the places and sizes of the fixed controls (menu/Geometry.h) and of
// every label as the layout placed and the window measured it, and the two
// hotspots, which lie beyond the built-in 400 x 350 picture.
//
//   layout_picture OUTPUT.png      (needs an X display; scripts/layout-picture.sh)
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdio>
#include <string>
#include <vector>

#include "menu/Mains.h"
#include "checker/Preview.h"
#include "menu/Geometry.h"
#include "menu/Look.h"
#include "menu/SetupSource.h"
#include "ui/fltk/FltkForm.h"
#include "ui/fltk/Widgets.h"

namespace brenvale {
namespace {

namespace g = geometry;
using Role = EntryLabel::Role;

// The menus drawn: short captions, so that the notes beside them have room.
constexpr const char* kSetup =
    "[MainMenu0]\nCaption=Read me\nLink=Readme.txt\n"
    "Description=What is on this disc.\n"
    "[MainMenu1]\nCaption=User guide\nLink=docs\\Guide.html\n"
    "Description=The guide, online.\n"
    "[MainMenu2]\nCaption=Extras\nLink=Extras\n"
    "[MainMenu3]\nCaption=Web site\nLink=https://example.org/\n"
    "[MainMenu4]\nCaption=More\nLink={More}\n"
    "[More0]\nTitle=More things\nCaption=Release notes\nLink=Release notes.txt\n"
    "Description=What changed.\n"
    "[More1]\nCaption=Licence\nLink=Licence.txt\n"
    "[More2]\nCaption=Back\nLink={MainMenu}\n"
    "[Languages]\nEnglish=setup.ini\nDeutsch=de.ini\nFran\xC3\xA7"
    "ais=fr.ini\n"
    "[Dictionary]\nExit=Exit\n";
constexpr int kHighlighted = 1;  // the plain menu's item shown highlighted

class NoShell : public Shell {
 public:
  int Open(const std::string&, const std::string&) override { return kOpenOk; }
};

struct Box {
  Role role;
  int index;
  int left, top, width, height;
};

// One menu as the window shows it, with its labels' places and sizes.
struct Shot {
  Image image;
  std::vector<Box> labels;
  g::Rect connector{0, 0, 0, 0};  // where the highlight put shHorz
};

Shot Take(FltkForm& surface, TMainForm& form) {
  Shot shot;
  for (const EntryLabel& l : form.Labels()) {
    const TSize size = surface.LabelSize(l.Id);
    shot.labels.push_back({l.Kind, l.Index, l.Left, l.Top, size.Width, size.Height});
  }
  const Fl_Widget* h = surface.horzLine();
  if (h->visible()) shot.connector = {h->x(), h->y(), h->w(), h->h()};
  shot.image = surface.Render();
  return shot;
}

// Drawing on the picture: text in the launcher's own sans face.
class Pen {
 public:
  explicit Pen(const Fonts& fonts) : fonts_(fonts) {}
  void Colour(unsigned char r, unsigned char gr, unsigned char b) {
    fl_color(fl_rgb_color(r, gr, b));
  }
  // Text with its top-left corner at x, y; `boxed` puts it on white with a thin frame.
  int Text(const std::string& s, int x, int y, int px = 12, bool bold = false, bool boxed = false) {
    fl_font(bold ? fonts_.bold : fonts_.regular, px);
    const int w = static_cast<int>(fl_width(s.c_str()) + 0.5);
    if (boxed) {
      const Fl_Color ink = fl_color();
      fl_color(FL_WHITE);
      fl_rectf(x - 3, y - 1, w + 6, fl_height() + 2);
      fl_color(fl_rgb_color(150, 150, 150));
      fl_rect(x - 3, y - 1, w + 6, fl_height() + 2);
      fl_color(ink);
    }
    fl_draw(s.c_str(), x, y + fl_height() - fl_descent());
    return w;
  }
  int Width(const std::string& s, int px = 12, bool bold = false) {
    fl_font(bold ? fonts_.bold : fonts_.regular, px);
    return static_cast<int>(fl_width(s.c_str()) + 0.5);
  }
  void Dashed(int x, int y, int w, int h) {
    fl_line_style(FL_DASH, 1);
    fl_rect(x, y, w, h);
    fl_line_style(0);
  }

 private:
  const Fonts& fonts_;
};

std::string Coords(int x, int y) {
  return std::to_string(x) + "," + std::to_string(y);
}
std::string Size(int w, int h) {
  return std::to_string(w) + " \xC3\x97 " + std::to_string(h);
}

constexpr unsigned char kBlue[3] = {0, 96, 200};
constexpr unsigned char kOrange[3] = {205, 100, 0};
constexpr unsigned char kInk[3] = {30, 30, 40};

std::string RgbText(look::Rgb c) {
  return "RGB(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
         ")";
}

void Use(Pen& pen, const unsigned char (&c)[3]) {
  pen.Colour(c[0], c[1], c[2]);
}

// The row labels left of a menu's window: one per label of the left column.
void RowLabels(Pen& pen, const Shot& shot, int ox, int oy) {
  for (const Box& b : shot.labels) {
    if (b.role == Role::Language) continue;
    std::string name = b.role == Role::Title  ? "title"
                       : b.role == Role::Exit ? "Exit"
                                              : "item " + std::to_string(b.index);
    const std::string text = name + "  " + Coords(b.left, b.top);
    const int y = oy + b.top + b.height / 2;
    Use(pen, kInk);
    pen.Text(text, ox - 14 - pen.Width(text), y - 7);
    Use(pen, kBlue);
    fl_line(ox - 10, y, ox + b.left - 1, y);
  }
}

// Frames round the labels' boxes as the window measured them.
void LabelBoxes(Pen& pen, const Shot& shot, int ox, int oy) {
  Use(pen, kBlue);
  // Just outside the box, so that the frame hides none of the text.
  for (const Box& b : shot.labels)
    fl_rect(ox + b.left - 1, oy + b.top - 1, b.width + 2, b.height + 2);
}

void Ruler(Pen& pen, int ox, int oy, int to) {
  Use(pen, kInk);
  for (int x = 0; x <= to; x += 50) {
    const int len = x % 100 == 0 ? 6 : 3;
    fl_line(ox + x, oy - 2, ox + x, oy - 2 - len);
    if (x % 100 == 0) {
      const std::string n = std::to_string(x);
      pen.Text(n, ox + x - pen.Width(n, 11) / 2, oy - 22, 11);
    }
  }
}

void DrawWindow(Pen& pen, const Image& image, int ox, int oy) {
  fl_draw_image(image.pixels.data(), ox, oy, image.width, image.height, image.depth);
  Use(pen, kInk);
  fl_rect(ox - 1, oy - 1, image.width + 2, image.height + 2);
}

// A note of one or more lines, left-aligned at x, its first line bold, with a
// leader from that line's left end along `path` to the point the note is about.
struct Point {
  int x, y;
};
void Note(Pen& pen, const std::vector<std::string>& lines, int x, int y,
          const std::vector<Point>& path) {
  Use(pen, kBlue);
  Point from{x - 4, y + 7};
  for (const Point& p : path) {
    fl_line(from.x, from.y, p.x, p.y);
    from = p;
  }
  fl_rectf(from.x - 1, from.y - 1, 3, 3);
  Use(pen, kInk);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    pen.Text(lines[i], x, y + 15 * static_cast<int>(i), 12, i == 0);
  }
}

}  // namespace
}  // namespace brenvale

int main(int argc, char** argv) {
  using namespace brenvale;
  if (argc != 2) {
    std::fputs("usage: layout_picture OUTPUT.png\n", stderr);
    return 2;
  }
  if (!OpenDisplay()) {
    std::fputs("layout_picture: needs an X display\n", stderr);
    return 1;
  }
  FltkForm surface(BuiltInArtwork(""));
  NoShell shell;
  MemoryFolder files;
  files.Write("setup.ini", kSetup);
  TMainForm form(surface, shell, files, "/", "");
  surface.Attach(&form);

  form.Dispatch([&] { form.ShowMenu("setup.ini", "MainMenu"); });
  for (const EntryLabel& l : form.Labels()) {
    if (l.Kind == Role::Item && l.Index == kHighlighted) {
      form.Dispatch([&] { form.laItemMouseMove(l.Id); });
    }
  }
  const Shot plain = Take(surface, form);
  form.Dispatch([&] { form.imBackMouseMove(); });
  form.Dispatch([&] { form.ShowMenu("setup.ini", "More"); });
  const Shot titled = Take(surface, form);
  const int ww = plain.image.width, wh = plain.image.height;

  // The picture: the plain menu with the area beyond the window up to the
  // hotspots' far corners, then the titled menu, then the colours.
  const int left = 150;          // room for the row labels
  const int ax = left, ay = 64;  // the plain menu's window
  const int reachX = g::kShape1.left + g::kShape1.width + 14;
  const int reachY = g::kShape2.top + g::kShape2.height + 12;
  const int notesX = ax + ww + 14;  // notes right of the window
  const int width = ax + reachX + 72;
  const int bx = left, by = ay + reachY + 64;  // the titled menu's window
  const int legendY = by + wh + 26;
  const int height = legendY + 64;

  Fl_Offscreen buffer = fl_create_offscreen(width, height);
  if (fl_gc == nullptr) fl_gc = XCreateGC(fl_display, buffer, 0, nullptr);
  fl_begin_offscreen(buffer);
  Pen pen(surface.fonts());
  fl_color(FL_WHITE);
  fl_rectf(0, 0, width, height);

  // Plain menu.
  Use(pen, kInk);
  pen.Text(
      "A menu without Title, its entry 1 highlighted: pixels from the window's top-left corner", 16,
      10, 14, true);
  pen.Colour(236, 236, 236);
  fl_rectf(ax, ay, reachX, reachY);
  DrawWindow(pen, plain.image, ax, ay);
  Ruler(pen, ax, ay, reachX - 14);
  Use(pen, kInk);
  pen.Text("beyond the built-in " + Size(ww, wh) + " picture:", ax + 230, ay + wh + 4, 11);
  pen.Text("a larger one (brenvale-brand --picture)", ax + 230, ay + wh + 17, 11);
  pen.Text("makes the window larger", ax + 230, ay + wh + 30, 11);

  // The hotspots, invisible in the window.
  Use(pen, kOrange);
  for (const g::Rect* r : {&g::kShape1, &g::kShape2}) {
    pen.Dashed(ax + r->left, ay + r->top, r->width, r->height);
  }
  pen.Text("hotspot Shape1", ax + g::kShape1.left + 8, ay + g::kShape1.top + 8, 12, true);
  pen.Text(
      Coords(g::kShape1.left, g::kShape1.top) + "  " + Size(g::kShape1.width, g::kShape1.height),
      ax + g::kShape1.left + 8, ay + g::kShape1.top + 24);
  pen.Text("hand pointer; a click", ax + g::kShape1.left + 8, ay + g::kShape1.top + 48);
  pen.Text("opens the web site", ax + g::kShape1.left + 8, ay + g::kShape1.top + 62);
  pen.Text("hotspot Shape2  " + Coords(g::kShape2.left, g::kShape2.top) + "  " +
               Size(g::kShape2.width, g::kShape2.height),
           ax + g::kShape2.left + 6, ay + g::kShape2.top + 5, 11);

  LabelBoxes(pen, plain, ax, ay);
  RowLabels(pen, plain, ax, ay);

  // The description box and the lines.
  Use(pen, kBlue);
  pen.Dashed(ax + g::kDescription.left, ay + g::kDescription.top, g::kDescription.width,
             g::kDescription.height);
  const Box* firstLanguage = nullptr;
  for (const Box& b : plain.labels) {
    if (b.role == Role::Language && firstLanguage == nullptr) firstLanguage = &b;
  }
  // Each note's leader runs level from its first line, then turns to its point.
  const auto at = [&](int x, int y) { return Point{ax + x, ay + y}; };
  const std::string gap = std::to_string(g::kLanguageRightGap);
  if (firstLanguage != nullptr) {
    const Box& l = *firstLanguage;
    const int mid = l.top + l.height / 2;
    Note(pen,
         {"languages", "right end " + gap + " px from the right edge:",
          "here " + std::to_string(ww) + " \xE2\x88\x92 " + gap + " = " +
              std::to_string(ww - g::kLanguageRightGap) + "; top " +
              std::to_string(g::kLanguageTop) + " + " + std::to_string(g::kLanguageStep) + " i; " +
              std::to_string(g::kLanguagePoints) + " pt"},
         notesX, ay + mid - 7, {at(l.left + l.width + 1, mid)});
  }
  const g::Rect& c = plain.connector;
  const g::Rect& d = g::kDescription;
  Note(pen,
       {"shHorz, the connector",
        "from " + std::to_string(g::kConnectorGap) + " px right of the entry, at its",
        "middle, to shVert: here " + Coords(c.left, c.top) + "  " + Size(c.width, c.height)},
       notesX, ay + c.top + 4,
       {at(c.left + c.width - 10, c.top + 11), at(c.left + c.width - 10, c.top + c.height)});
  Note(pen,
       {"description box  " + Coords(d.left, d.top) + "  " + Size(d.width, d.height),
        std::to_string(look::kDescriptionPx) + " px, wrapped to the width,",
        "centred vertically, cut off"},
       notesX, ay + d.top + d.height + 7,
       {at(d.left + d.width - 15, d.top + d.height + 14),
        at(d.left + d.width - 15, d.top + d.height)});
  // shVert's note lies in the window, beside the line.
  const g::Rect& v = g::kVertLine;
  Use(pen, kInk);
  pen.Text("shVert  " + Coords(v.left, v.top) + "  " + Size(v.width, v.height), ax + v.left + 10,
           ay + v.top + v.height - 40, 12, false, true);

  // The rules of the left column, under the row labels.
  Use(pen, kInk);
  const int ry = ay + g::kPlainTop + g::kPlainStep * 6 + 8;
  const std::vector<std::string> rules = {
      "items: " + Coords(g::kPlainLeft, g::kPlainTop) + " + " + std::to_string(g::kPlainStep) +
          " i, " + std::to_string(g::kPlainItemPoints) + " pt",
      "Exit: one step below,", std::to_string(g::kExitPoints) + " pt bold", "(the labels' top-left",
      "corners)"};
  for (std::size_t i = 0; i < rules.size(); ++i) {
    pen.Text(rules[i], 16, ry + 14 * static_cast<int>(i), 11);
  }

  // Titled menu.
  Use(pen, kInk);
  pen.Text("A menu with Title (the first Title= of its sections): no Exit entry", 16, by - 46, 14,
           true);
  DrawWindow(pen, titled.image, bx, by);
  Ruler(pen, bx, by, ww);
  LabelBoxes(pen, titled, bx, by);
  RowLabels(pen, titled, bx, by);
  Use(pen, kInk);
  int ty = by + 8;
  const int tx = bx + ww + 14;
  pen.Text("title: " + Coords(g::kTitleLeft, g::kTitleTop) + ", " +
               std::to_string(g::kTitlePoints) + " pt; never highlighted",
           tx, ty);
  pen.Text("items: " + Coords(g::kTitledLeft, g::kTitledTop) + " + " +
               std::to_string(g::kTitledStep) + " i, " + std::to_string(g::kTitledItemPoints) +
               " pt bold",
           tx, ty + 16);
  pen.Text("description box, lines and languages as above", tx, ty + 32);
  pen.Text("labels: as wide and high as their text in its font;", tx, ty + 56);
  pen.Text("the highlighted entry is underlined", tx, ty + 72);

  // Colours.
  Use(pen, kInk);
  pen.Text("Colours", 16, legendY, 14, true);
  fl_color(FlColour(look::kEntryRed));
  fl_rectf(16, legendY + 22, 28, 16);
  Use(pen, kInk);
  pen.Text("entry red " + RgbText(look::kEntryRed) +
               ": every entry, the title, Exit, the languages, the description text and both "
               "connector lines",
           52, legendY + 23);
  fl_color(FlColour(look::kFormColour));
  fl_rectf(16, legendY + 42, 28, 16);
  Use(pen, kInk);
  pen.Text(RgbText(look::kFormColour) +
               ": the window's own colour, under transparent pixels of a PNG picture",
           52, legendY + 43);

  uchar* rgb = fl_read_image(nullptr, 0, 0, width, height);
  fl_end_offscreen();
  fl_delete_offscreen(buffer);
  Image out;
  out.width = width;
  out.height = height;
  out.depth = 3;
  out.pixels.assign(rgb, rgb + static_cast<std::size_t>(width) * height * 3);
  delete[] rgb;
  std::string error;
  if (!WritePng(argv[1], out, error)) {
    std::fprintf(stderr, "layout_picture: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

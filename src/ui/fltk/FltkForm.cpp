// The FLTK window that the menu logic draws through: the display and the
// desktop's scale found once, the picture scaled once, labels and lines made
// as widgets in screen pixels, and the events handed back in picture pixels.
#include "ui/fltk/FltkForm.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <langinfo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "menu/Geometry.h"
#include "menu/Look.h"
#include "ui/fltk/Desktop.h"
#include "ui/fltk/Faces.h"
#include "ui/fltk/MessageBox.h"

namespace brenvale {

namespace {

// The window's class names the program whatever the brand calls it.
constexpr const char* kWindowClass = look::kDefaultTitle;

// The window font's height in the picture; labels take its face.
constexpr int kWindowFontPx = look::kFormFontPx;

Fonts SetUpFonts(double scale) {
  // The faces built into the program; FLTK reads a leading ' ' or 'B' as the style.
  const FaceNames& faces = BuiltInFaces();
  Fl::set_font(FL_FREE_FONT, faces.regular.c_str());
  Fl::set_font(FL_FREE_FONT + 1, faces.bold.c_str());
  Fl::set_font(FL_FREE_FONT + 2, faces.description.c_str());
  Fonts f;
  f.regular = FL_FREE_FONT;
  f.bold = FL_FREE_FONT + 1;
  f.description = FL_FREE_FONT + 2;
  f.scale = scale > 0 ? scale : 1;
  return f;
}

// A picture-pixel rectangle on the screen: each edge is scaled, so that
// rectangles that meet in the picture meet on the screen.
struct ScreenRect {
  int x, y, w, h;
};
ScreenRect OnScreen(const Fonts& f, int left, int top, int width, int height) {
  const int x = f.Screen(left), y = f.Screen(top);
  return {x, y, f.Screen(left + width) - x, f.Screen(top + height) - y};
}
ScreenRect OnScreen(const Fonts& f, const geometry::Rect& r) {
  return OnScreen(f, r.left, r.top, r.width, r.height);
}

// How long Show waits for the first paint, and how often a window that is
// still not mapped is asked for again.
constexpr std::chrono::milliseconds kFirstPaintWait{500};
constexpr double kMapAgainEvery = 0.5;

}  // namespace

// Xlib's loaders of its locale objects: private to the library, exported by
// every libX11 since the loaders could be swapped. Weak, so that a libX11
// without them still starts the launcher, only without the shortcut below.
extern "C" {
struct _XLCd;
using XlcLoad = _XLCd* (*)(const char* name);
enum XlcPosition { XlcHead, XlcTail };
__attribute__((weak)) void _XlcInitLoader();
__attribute__((weak)) void _XlcRemoveLoader(XlcLoad loader);
__attribute__((weak)) int _XlcAddLoader(XlcLoad loader, XlcPosition position);
__attribute__((weak)) _XLCd* _XlcUtf8Loader(const char* name);
}

namespace {

// Xlib makes its locale object at its first resource database (and FLTK's
// input method), trying its UTF-8 loader first, which parses the locale's
// files whole only to refuse any other locale's codeset; the next loader then
// parses them again. For a locale that is not UTF-8 (the launcher's, which
// never calls setlocale), that loader is left out while the display opens and
// put back in its place at the head after.
class LocaleLoaderAside {
 public:
  LocaleLoaderAside()
      : aside_(_XlcInitLoader && _XlcRemoveLoader && _XlcAddLoader && _XlcUtf8Loader &&
               std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    if (!aside_) return;
    // The list is made at the first locale object; making it twice leaves it as it is.
    _XlcInitLoader();
    _XlcRemoveLoader(_XlcUtf8Loader);
  }
  ~LocaleLoaderAside() {
    if (aside_) _XlcAddLoader(_XlcUtf8Loader, XlcHead);
  }
  LocaleLoaderAside(const LocaleLoaderAside&) = delete;
  LocaleLoaderAside& operator=(const LocaleLoaderAside&) = delete;

 private:
  bool aside_;
};

bool Viewable(Fl_Window* w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(fl_display, fl_xid(w), &a) && a.map_state == IsViewable;
}

}  // namespace

bool OpenDisplay() {
  if (fl_display != nullptr) return true;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  // A window of another program, or a box just closed, can vanish between a
  // query and its answer: Xlib's default handler would end the launcher then.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const LocaleLoaderAside aside;
  ReadResourcesOnce(d);
  // The menu takes keys, never text, so an input method's compose table
  // (thousands of lines, parsed as FLTK opens the input method) serves it
  // nothing. Xlib reads the table that XCOMPOSEFILE names: an empty one is
  // named while FLTK opens the display, then the variable is put back, so
  // that the programs the menu starts see the desktop's own.
  const char* compose = std::getenv("XCOMPOSEFILE");
  const std::string saved = compose != nullptr ? compose : "";
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  fl_open_display(d);
  if (compose != nullptr) {
    setenv("XCOMPOSEFILE", saved.c_str(), 1);
  } else {
    unsetenv("XCOMPOSEFILE");
  }
  return true;
}

void ReadResourcesOnce(Display* d) {
  // Xlib reads the user's resources at the first lookup, but where there are
  // none at all (no RESOURCE_MANAGER, no ~/.Xdefaults) it keeps no database
  // and reads the files again at every lookup: Xft, Xcursor and FLTK ask a
  // dozen times before the window shows. An empty database answers them.
  XGetDefault(d, "Xft", "dpi");
  if (XrmGetDatabase(d) == nullptr) XrmSetDatabase(d, XrmGetStringDatabase(""));
}

double DesktopScale() {
  // Xft.dpi, as desktops set it for a scaled screen; unset (or unusable), no scale.
  if (fl_display == nullptr) return 1;
  if (const char* v = XGetDefault(fl_display, "Xft", "dpi")) {
    const double dpi = std::atof(v);
    if (dpi >= 24 && dpi <= 960) return dpi / 96.0;
  }
  return 1;
}

FltkForm::FltkForm(Artwork artwork, double scale)
    : fonts_(SetUpFonts(scale)), artwork_(std::move(artwork)) {
  Image& picture = artwork_.picture;
  pictureWidth_ = picture.width;
  pictureHeight_ = picture.height;
  const int width = std::max(1, fonts_.Screen(picture.width));
  const int height = std::max(1, fonts_.Screen(picture.height));
  std::vector<unsigned char> shown;
  if (width != picture.width || height != picture.height) {
    // Scaled smoothly once, here: every repaint copies the scaled picture.
    Fl_RGB_Image original(picture.pixels.data(), picture.width, picture.height, picture.depth);
    const Fl_RGB_Scaling before = Fl_RGB_Image::RGB_scaling();
    Fl_RGB_Image::RGB_scaling(FL_RGB_SCALING_BILINEAR);
    std::unique_ptr<Fl_Image> scaled(original.copy(width, height));
    Fl_RGB_Image::RGB_scaling(before);
    const auto* bytes = reinterpret_cast<const unsigned char*>(scaled->data()[0]);
    shown.assign(bytes, bytes + std::size_t{1} * width * height * picture.depth);
    std::vector<unsigned char>().swap(picture.pixels);
  } else {
    shown = std::move(picture.pixels);
  }

  // The window takes its size from the picture.
  window_ = new MenuWindow(width, height, *this);
  window_->color(FlColour(look::kFormColour));
  window_->box(FL_NO_BOX);
  imBack_ = new PictureBox(width, height, std::move(shown), picture.depth);
  using namespace geometry;
  const ScreenRect d = OnScreen(fonts_, kDescription);
  laDescription_ = new DescriptionBox(d.x, d.y, d.w, d.h, kDescription.width, fonts_);
  laDescription_->SetText(look::kPlaceholderCaption);
  const ScreenRect v = OnScreen(fonts_, kVertLine), h = OnScreen(fonts_, kHorzLine);
  shVert_ = new LineShape(v.x, v.y, v.w, v.h);
  shHorz_ = new LineShape(h.x, h.y, h.w, h.h);
  for (Fl_Widget* w : std::initializer_list<Fl_Widget*>{laDescription_, shVert_, shHorz_}) {
    w->hide();
  }
  window_->end();
  // Fixed size: the layout is made for the picture's pixels, scaled.
  window_->size_range(window_->w(), window_->h(), window_->w(), window_->h());
  window_->border(0);
  window_->label(artwork_.title.c_str());
  window_->xclass(kWindowClass);
  window_->callback([](Fl_Widget* w, void*) { w->hide(); });  // the desktop's own close

  std::vector<const Fl_RGB_Image*> list;
  for (const Image& img : artwork_.icons) {
    icons_.push_back(
        std::make_unique<Fl_RGB_Image>(img.pixels.data(), img.width, img.height, img.depth));
    list.push_back(icons_.back().get());
  }
  if (!list.empty()) window_->icons(list.data(), static_cast<int>(list.size()));
}

FltkForm::~FltkForm() {
  WatchOtherWindowsClosing(nullptr, nullptr);
  Fl::remove_timeout(RefocusIfNobodyHasIt, this);
  Fl::remove_timeout(FollowMapping, this);
  delete window_;  // and every control with it
}

void FltkForm::Show() {
  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh, 0);
  window_->position(sx + (sw - window_->w()) / 2, sy + (sh - window_->h()) / 2);
  window_->show();
  // Undecorated, yet an ordinary application window: in the taskbar, with the focus.
  ListInTaskbar(window_);
  // The first paint comes first, as a rule within a few milliseconds. But a
  // window manager that is starting up may never take the map request, and
  // then no expose comes at all: so the wait is short, the event loop runs
  // meanwhile, and a window still not mapped is asked for again until it is.
  const auto until = std::chrono::steady_clock::now() + kFirstPaintWait;
  while (window_->shown() && !Viewable(window_) && std::chrono::steady_clock::now() < until) {
    Fl::wait(0.005);
  }
  if (window_->shown() && Viewable(window_)) {
    // The expose that mapping brings, handled now: the window paints first.
    XSync(fl_display, False);
    Fl::wait(0);
  }
  FollowMapping(this);
  WatchOtherWindowsClosing(
      [](void* self) {
        // The window manager hands the focus on first; look once it has.
        Fl::remove_timeout(RefocusIfNobodyHasIt, self);
        Fl::add_timeout(0.15, RefocusIfNobodyHasIt, self);
      },
      this);
}

void FltkForm::FollowMapping(void* self) {
  auto* form = static_cast<FltkForm*>(self);
  Fl_Window* w = form->window_;
  if (!w->shown()) return;
  if (Viewable(w)) {
    TakeFocus(w);
    return;
  }
  // Asked again: a manager that missed the first request takes this one,
  // and one that has the window already ignores it.
  XMapWindow(fl_display, fl_xid(w));
  XFlush(fl_display);
  Fl::add_timeout(kMapAgainEvery, FollowMapping, self);
}

void FltkForm::RefocusIfNobodyHasIt(void* self) {
  auto* form = static_cast<FltkForm*>(self);
  if (form->boxesOpen_ == 0 && form->window_->shown() && FocusBelongsToNobody()) {
    TakeFocus(form->window_);
  }
}

LabelId FltkForm::CreateLabel(const LabelSpec& spec) {
  const LabelId id = nextId_++;
  auto* label = new EntryLabelWidget(spec, fonts_);
  window_->add(label);  // last added: painted on top
  labels_[id] = label;
  label->Damage();
  if (observer_ != nullptr) observer_->LabelsChanged();
  return id;
}

void FltkForm::DestroyLabel(LabelId id) {
  auto it = labels_.find(id);
  if (it == labels_.end()) return;
  EntryLabelWidget* label = it->second;
  labels_.erase(it);
  label->Damage();
  // No control takes an event, so none is inside its own handler now.
  window_->remove(label);
  delete label;
  if (observer_ != nullptr) observer_->LabelsChanged();
}

void FltkForm::SetLabelStyle(LabelId id, TFontStyles style) {
  if (auto it = labels_.find(id); it != labels_.end()) it->second->SetStyle(style);
  if (observer_ != nullptr) observer_->HighlightMayHaveChanged();
}

// What the menu logic measures comes back in picture pixels, rounded up.

TSize FltkForm::LabelSize(LabelId id) {
  auto it = labels_.find(id);
  if (it == labels_.end()) return TSize{};
  return TSize{fonts_.Picture(it->second->w()), fonts_.Picture(it->second->h())};
}

int FltkForm::CanvasTextWidth(const std::string& text, int points) {
  // Every character counts, '&' included.
  const int px = points == 0 ? fonts_.Screen(kWindowFontPx) : fonts_.Px(points);
  return fonts_.Picture(static_cast<int>(TextWidth(fonts_.regular, px, ToDisplayUtf8(text)) + 0.5));
}

int FltkForm::ClientHeight() {
  return pictureHeight_;
}

int FltkForm::ClientWidth() {
  return pictureWidth_;
}

void FltkForm::SetDescription(const std::string& text) {
  laDescription_->SetText(text);
}

void FltkForm::SetPanelVisible(bool visible) {
  for (Fl_Widget* w : std::initializer_list<Fl_Widget*>{laDescription_, shVert_, shHorz_}) {
    if (visible == (w->visible() != 0)) continue;
    if (visible) {
      w->show();
    } else {
      w->hide();
    }
    DamageArea(w);
  }
}

void FltkForm::PlaceHorzLine(int left, int top, int width) {
  DamageArea(shHorz_);
  // A line of zero or negative width is not drawn and takes no pointer.
  const ScreenRect r = OnScreen(fonts_, left, top, width > 0 ? width : 0, look::kLineThickness);
  shHorz_->resize(r.x, r.y, r.w, r.h);
  DamageArea(shHorz_);
}

void FltkForm::ReleasePointer() {
  // FLTK keeps the pressed window until the last release; a box that opens
  // meanwhile must not leave it so.
  if (Fl::pushed() == window_) Fl::pushed(nullptr);
}

void FltkForm::Close() {
  window_->hide();
}

void FltkForm::RunBox(const BoxTexts& box) {
  ++boxesOpen_;
  if (observer_ != nullptr) observer_->BoxOpened(box.caption, box.text, box.button);
  RunMessageBox(box.caption, box.text, window_, fonts_.scale, box.button);
  if (observer_ != nullptr) observer_->BoxClosed();
  --boxesOpen_;
  // As an owner window does when its dialog closes.
  TakeFocus(window_);
}

void FltkForm::ShowErrorBox(const BoxTexts& box) {
  RunBox(box);
}

void FltkForm::ShowAppErrorBox(const std::string& text, const std::string& button) {
  RunBox({artwork_.title, text, button});
}

Image FltkForm::Render() {
  Image out;
  out.width = window_->w();
  out.height = window_->h();
  out.depth = 3;
  Fl_Offscreen buffer = fl_create_offscreen(out.width, out.height);
  // FLTK makes its drawing context when a first window shows; a form that never shows needs one.
  if (fl_gc == nullptr) fl_gc = XCreateGC(fl_display, buffer, 0, nullptr);
  fl_begin_offscreen(buffer);
  window_->DrawAll();
  fl_end_offscreen();
  XImage* img = XGetImage(fl_display, buffer, 0, 0, out.width, out.height, AllPlanes, ZPixmap);
  fl_delete_offscreen(buffer);
  if (img == nullptr) return out;
  // TrueColor pixels to RGB by the visual's masks (an image of a pixmap carries none).
  auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
    return static_cast<unsigned char>(mask == 0 ? 0 : ((pixel >> shift) & mask) * 255 / mask);
  };
  out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      out.pixels.push_back(channel(p, fl_visual->red_mask));
      out.pixels.push_back(channel(p, fl_visual->green_mask));
      out.pixels.push_back(channel(p, fl_visual->blue_mask));
    }
  }
  XDestroyImage(img);
  return out;
}

Fl_Widget* FltkForm::Label(LabelId id) const {
  auto it = labels_.find(id);
  return it == labels_.end() ? nullptr : it->second;
}

// Pointer positions go to the menu logic as the picture pixels they fall on.

void FltkForm::PointerMoved(int x, int y) {
  if (form_ == nullptr) return;
  form_->PointerMoved(fonts_.PictureAt(x), fonts_.PictureAt(y));
  ShowShape(x, y);
}

void FltkForm::ButtonDown(PointerButton button, int x, int y) {
  if (form_ == nullptr) return;
  form_->ButtonDown(button, fonts_.PictureAt(x), fonts_.PictureAt(y));
  ShowShape(x, y);
}

void FltkForm::ButtonUp(PointerButton button, int x, int y) {
  if (form_ == nullptr) return;
  form_->ButtonUp(button, fonts_.PictureAt(x), fonts_.PictureAt(y));
  ShowShape(x, y);
}

void FltkForm::KeyDown(int key, TShiftState shift) {
  if (form_ != nullptr) form_->KeyDown(key, shift);
}

void FltkForm::ShowShape(int x, int y) {
  if (!window_->shown()) return;
  const bool hand = form_->ShapeAt(fonts_.PictureAt(x), fonts_.PictureAt(y)) == PointerShape::Hand;
  const Fl_Cursor shape = hand ? FL_CURSOR_HAND : FL_CURSOR_DEFAULT;
  if (shape == shape_) return;
  shape_ = shape;
  window_->cursor(shape);
}

}  // namespace brenvale

#include "ui/FltkForm.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "menu/Geometry.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"

namespace brenvale {

namespace {

constexpr const char* kTitle = "Brenvale";

// The window font is "Arial" at 27 pixels; labels take its face.
constexpr int kWindowFontPx = 27;

double ScreenDpi() {
  // Xft.dpi, as desktops set it for scaled fonts; else the usual 96.
  if (const char* v = XGetDefault(fl_display, "Xft", "dpi")) {
    const double dpi = std::atof(v);
    if (dpi >= 24 && dpi <= 960) return dpi;
  }
  return 96;
}

Fonts SetUpFonts() {
  // FLTK reads a leading ' ', 'B', 'I' or 'P' as the style; fontconfig maps
  // Arial to a metric-compatible face.
  Fl::set_font(FL_FREE_FONT, " Arial");
  Fl::set_font(FL_FREE_FONT + 1, "BArial");
  Fl::set_font(FL_FREE_FONT + 2, " Tahoma");
  Fonts f;
  f.regular = FL_FREE_FONT;
  f.bold = FL_FREE_FONT + 1;
  f.description = FL_FREE_FONT + 2;
  f.dpi = ScreenDpi();
  return f;
}

// A plain picture of the window's size if the built-in one could not be decoded.
Image FallbackPicture() {
  Image img;
  img.width = geometry::kWindowWidth;
  img.height = geometry::kWindowHeight;
  img.pixels.assign(static_cast<std::size_t>(img.width) * img.height * 3, 0);
  for (std::size_t i = 0; i < img.pixels.size(); i += 3) {
    img.pixels[i] = 20, img.pixels[i + 1] = 70, img.pixels[i + 2] = 129;
  }
  return img;
}

void SetAtomProperty(Window xid, const char* name, const char* value) {
  const Atom prop = XInternAtom(fl_display, name, False);
  const Atom atom = XInternAtom(fl_display, value, False);
  XChangeProperty(fl_display, xid, prop, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&atom), 1);
}

}  // namespace

bool OpenDisplay() {
  if (fl_display != nullptr) return true;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  fl_open_display(d);
  return true;
}

FltkForm::FltkForm() : fonts_(SetUpFonts()), canvasPx_(kWindowFontPx) {
  auto bmp = DecodeBmp(resources::kBackgroundBmp, resources::kBackgroundBmpSize);
  picture_ = bmp ? std::move(*bmp) : FallbackPicture();
  pictureImage_ = std::make_unique<Fl_RGB_Image>(picture_.pixels.data(), picture_.width,
                                                 picture_.height, picture_.depth);

  // The window takes its size from the picture.
  window_ = new MenuWindow(picture_.width, picture_.height, *this);
  window_->color(fl_rgb_color(20, 70, 129));
  window_->box(FL_NO_BOX);
  imBack_ = new PictureBox(pictureImage_.get(), *this);
  using namespace geometry;
  shape1_ = new Hotspot(kShape1.left, kShape1.top, kShape1.width, kShape1.height, *this);
  shape2_ = new Hotspot(kShape2.left, kShape2.top, kShape2.width, kShape2.height, *this);
  laDescription_ = new DescriptionBox(kDescription.left, kDescription.top, kDescription.width,
                                      kDescription.height, fonts_);
  laDescription_->SetText("laDescription");
  shVert_ = new LineShape(kVertLine.left, kVertLine.top, kVertLine.width, kVertLine.height);
  shHorz_ = new LineShape(kHorzLine.left, kHorzLine.top, kHorzLine.width, kHorzLine.height);
  for (Fl_Widget* w : std::initializer_list<Fl_Widget*>{laDescription_, shVert_, shHorz_}) {
    w->hide();
  }
  window_->end();
  // Fixed size: the layout is made for the picture's pixels.
  window_->size_range(window_->w(), window_->h(), window_->w(), window_->h());
  window_->border(0);
  window_->label(kTitle);
  window_->xclass(kTitle);
  window_->callback([](Fl_Widget* w, void*) { w->hide(); });  // the desktop's own close

  for (Image& img : DecodeIco(resources::kIconIco, resources::kIconIcoSize)) {
    iconImages_.push_back(std::move(img));
  }
  std::vector<const Fl_RGB_Image*> list;
  for (const Image& img : iconImages_) {
    icons_.push_back(
        std::make_unique<Fl_RGB_Image>(img.pixels.data(), img.width, img.height, img.depth));
    list.push_back(icons_.back().get());
  }
  if (!list.empty()) window_->icons(list.data(), static_cast<int>(list.size()));
}

FltkForm::~FltkForm() {
  // Labels already handed to Fl::delete_widget are freed by FLTK; the window
  // frees the rest with itself.
  Fl::do_widget_deletion();
  delete window_;
}

void FltkForm::Show() {
  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh, 0);
  window_->position(sx + (sw - window_->w()) / 2, sy + (sh - window_->h()) / 2);
  window_->show();

  // An undecorated window is still an ordinary application window: listed in
  // the taskbar and given the keyboard focus.
  const Window xid = fl_xid(window_);
  SetAtomProperty(xid, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL");
  if (XWMHints* hints = XAllocWMHints()) {
    hints->flags = InputHint;
    hints->input = True;
    XSetWMHints(fl_display, xid, hints);
    XFree(hints);
  }
  window_->wait_for_expose();
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xid;
  ev.xclient.message_type = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 1;  // a normal application asks
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(fl_display, DefaultRootWindow(fl_display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XWindowAttributes attrs{};
  if (XGetWindowAttributes(fl_display, xid, &attrs) && attrs.map_state == IsViewable) {
    XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
  }
  XFlush(fl_display);
}

LabelId FltkForm::CreateLabel(const LabelSpec& spec) {
  const LabelId id = nextId_++;
  auto* label = new EntryLabelWidget(id, spec, fonts_, *this);
  window_->add(label);  // last added: painted on top, found first by the pointer
  labels_[id] = label;
  DamageArea(label);
  return id;
}

void FltkForm::DestroyLabel(LabelId id) {
  auto it = labels_.find(id);
  if (it == labels_.end()) return;
  EntryLabelWidget* label = it->second;
  labels_.erase(it);
  DamageArea(label);
  label->Detach();
  window_->remove(label);
  // Its own press handler may still be running: FLTK frees it after the event.
  Fl::delete_widget(label);
}

void FltkForm::SetLabelStyle(LabelId id, TFontStyles style) {
  if (auto it = labels_.find(id); it != labels_.end()) it->second->SetStyle(style);
}

TSize FltkForm::LabelSize(LabelId id) {
  auto it = labels_.find(id);
  return it == labels_.end() ? TSize{} : TSize{it->second->w(), it->second->h()};
}

void FltkForm::SetCanvasFontSize(int points) {
  canvasPx_ = fonts_.Px(points);
}

int FltkForm::CanvasTextWidth(const std::string& text) {
  // Every character counts, '&' included.
  fl_font(fonts_.regular, canvasPx_);
  const std::string shown = ToDisplayUtf8(text);
  return static_cast<int>(fl_width(shown.data(), static_cast<int>(shown.size())) + 0.5);
}

int FltkForm::ClientWidth() {
  return window_->w();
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
  shHorz_->resize(left, top, width > 0 ? width : 0, 2);
  DamageArea(shHorz_);
}

int FltkForm::VertLineLeft() {
  return shVert_->x();
}

void FltkForm::Close() {
  window_->hide();
}

void FltkForm::RunBox(const std::string& caption, const std::string& text) {
  // The box ends any pointer capture, and the menu takes no input while it is open.
  Fl::pushed(nullptr);
  ++boxesOpen_;
  RunMessageBox(caption, text);
  --boxesOpen_;
}

void FltkForm::ShowErrorBox(const std::string& text) {
  RunBox("Error", text);
}

void FltkForm::ShowAppErrorBox(const std::string& text) {
  RunBox(kTitle, text);
}

Fl_Widget* FltkForm::Label(LabelId id) const {
  auto it = labels_.find(id);
  return it == labels_.end() ? nullptr : it->second;
}

void FltkForm::BackgroundMoved() {
  Run([this] { form_->imBackMouseMove(); });
}

void FltkForm::LabelMoved(LabelId id) {
  Run([this, id] { form_->laItemMouseMove(id); });
}

void FltkForm::LabelPressed(LabelId) {
  Run([this] { form_->laItemMouseDown(); });
}

void FltkForm::HotspotReleased() {
  Run([this] { form_->Shape1MouseUp(); });
}

void FltkForm::KeyDown(int key, unsigned shift) {
  Run([this, key, shift] {
    int k = key;
    form_->FormKeyDown(k, shift);
  });
}

}  // namespace brenvale

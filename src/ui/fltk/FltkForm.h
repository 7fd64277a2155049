// The menu window on FLTK: the FormSurface the menu logic draws through, and
// the wiring of window events to TMainForm's handlers.
//
// Fixed controls in creation order (painting order; the pointer finds the
// last one first), then the entry labels above them: imBack, Shape1, Shape2,
// laDescription, shVert, shHorz, placed as menu/Geometry.h draws them.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Mains.h"
#include "picture/Bitmap.h"
#include "ui/fltk/Widgets.h"
#include "ui/fltk/WindowArtwork.h"

namespace brenvale {

class FltkForm : public FormSurface, private WidgetEvents {
 public:
  // The X display must be open (OpenDisplay) before a form is made. The
  // window takes the picture's size times `scale` (screen pixels per picture
  // pixel; the launcher passes DesktopScale()) and the icon's images. The
  // menu logic sees picture pixels only.
  explicit FltkForm(Artwork artwork, double scale = 1);
  ~FltkForm() override;

  void Attach(TMainForm* form) { form_ = form; }
  // Centres the window on the screen, shows it and asks for the keyboard focus.
  void Show();

  // FormSurface
  LabelId CreateLabel(const LabelSpec& spec) override;
  void DestroyLabel(LabelId id) override;
  void SetLabelStyle(LabelId id, TFontStyles style) override;
  TSize LabelSize(LabelId id) override;
  void SetCanvasFontSize(int points) override;
  int CanvasTextWidth(const std::string& text) override;
  int ClientWidth() override;
  int ClientHeight() override;
  void SetDescription(const std::string& text) override;
  void SetPanelVisible(bool visible) override;
  void PlaceHorzLine(int left, int top, int width) override;
  void Close() override;
  void ShowErrorBox(const std::string& text) override;
  void ShowAppErrorBox(const std::string& text) override;

  // The window as it would appear on the screen now, drawn offscreen by the
  // same controls (RGB); shown or not.
  Image Render();

  // For tests.
  MenuWindow* window() const { return window_; }
  Fl_Widget* Label(LabelId id) const;
  Fl_Widget* description() const { return laDescription_; }
  Fl_Widget* horzLine() const { return shHorz_; }
  Fl_Widget* vertLine() const { return shVert_; }
  const Fonts& fonts() const { return fonts_; }

 private:
  // WidgetEvents
  void BackgroundMoved() override;
  void LabelMoved(LabelId id) override;
  void LabelPressed(LabelId id) override;
  void HotspotReleased() override;
  void KeyDown(int key, unsigned shift) override;

  // Hiding or showing a control makes FLTK send a pointer move at once, from
  // inside the handler that did it: such events never reach the menu logic.
  template <typename Handler>
  void Run(Handler&& handler) {
    if (form_ == nullptr || boxesOpen_ != 0 || running_) return;
    running_ = true;
    form_->Dispatch(handler);
    running_ = false;
  }
  void RunBox(const std::string& caption, const std::string& text);
  static void RefocusIfNobodyHasIt(void* self);

  Fonts fonts_;
  int canvasPx_;
  const Artwork artwork_;  // the images below point into it
  std::unique_ptr<Fl_RGB_Image> pictureImage_;
  std::unique_ptr<Fl_RGB_Image> scaledPicture_;  // the window's size, when scaled
  std::vector<std::unique_ptr<Fl_RGB_Image>> icons_;

  MenuWindow* window_ = nullptr;
  PictureBox* imBack_ = nullptr;
  Hotspot* shape1_ = nullptr;
  Hotspot* shape2_ = nullptr;
  DescriptionBox* laDescription_ = nullptr;
  LineShape* shVert_ = nullptr;
  LineShape* shHorz_ = nullptr;
  std::unordered_map<LabelId, EntryLabelWidget*> labels_;
  LabelId nextId_ = 1;
  int boxesOpen_ = 0;
  bool running_ = false;  // a handler of the menu logic runs
  TMainForm* form_ = nullptr;
};

// Opens the X display for FLTK; false (and nothing opened) when there is none.
bool OpenDisplay();
// The desktop's scale, Xft.dpi / 96, 1 where it is unset: read from the
// resources of the open display.
double DesktopScale();

}  // namespace brenvale

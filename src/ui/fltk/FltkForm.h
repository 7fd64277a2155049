// The menu window on FLTK: the FormSurface the menu logic draws through, and
// FLTK's events handed to it as plain events in picture pixels.
//
// The controls that paint, in painting order, placed as menu/Geometry.h
// draws them: imBack, laDescription, shVert, shHorz, then the entry labels.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "menu/Mains.h"
#include "picture/Bitmap.h"
#include "ui/fltk/Widgets.h"
#include "ui/fltk/WindowArtwork.h"

namespace brenvale {

// What the window tells an observer (the accessibility bridge) of, from its
// surface calls: labels made or taken off, a label's style changed (which is
// how the highlight moves), a message box opened and closed. The observer
// reads the menu's state itself once the handler that changed it is done.
class SurfaceObserver {
 public:
  virtual ~SurfaceObserver() = default;
  virtual void LabelsChanged() = 0;
  virtual void HighlightMayHaveChanged() = 0;
  virtual void BoxOpened(const std::string& caption, const std::string& text,
                         const std::string& button) = 0;
  virtual void BoxClosed() = 0;
};

class FltkForm : public FormSurface, private WindowEvents {
 public:
  // The X display must be open (OpenDisplay) before a form is made. The
  // window takes the picture's size times `scale` (screen pixels per picture
  // pixel; the launcher passes DesktopScale()) and the icon's images. The
  // menu logic sees picture pixels only.
  explicit FltkForm(Artwork artwork, double scale = 1);
  ~FltkForm() override;

  void Attach(TMainForm* form) { form_ = form; }
  // One observer at a time; nullptr removes it.
  void Observe(SurfaceObserver* observer) { observer_ = observer; }
  // Centres the window on the screen, shows it and asks for the keyboard
  // focus; returns within a moment, whether the window is mapped by then or not.
  void Show();
  // A message box of the window is open (its loop runs).
  bool BoxOpen() const { return boxesOpen_ != 0; }

  // FormSurface
  LabelId CreateLabel(const LabelSpec& spec) override;
  void DestroyLabel(LabelId id) override;
  void SetLabelStyle(LabelId id, TFontStyles style) override;
  TSize LabelSize(LabelId id) override;
  int CanvasTextWidth(const std::string& text, int points) override;
  int ClientWidth() override;
  int ClientHeight() override;
  void SetDescription(const std::string& text) override;
  void SetPanelVisible(bool visible) override;
  void PlaceHorzLine(int left, int top, int width) override;
  void ReleasePointer() override;
  void Close() override;
  void ShowErrorBox(const BoxTexts& box) override;
  void ShowAppErrorBox(const std::string& text, const std::string& button) override;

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
  // WindowEvents
  void PointerMoved(int x, int y) override;
  void ButtonDown(PointerButton button, int x, int y) override;
  void ButtonUp(PointerButton button, int x, int y) override;
  void KeyDown(int key, TShiftState shift) override;
  // The pointer's shape for where it is now, as the menu logic says.
  void ShowShape(int x, int y);

  void RunBox(const BoxTexts& box);
  static void RefocusIfNobodyHasIt(void* self);
  // Takes the focus once the window is viewable; until then asks for it again.
  static void FollowMapping(void* self);

  Fonts fonts_;
  Artwork artwork_;  // the icons below point into it; the picture's pixels move to imBack_
  int pictureWidth_ = 0, pictureHeight_ = 0;
  std::vector<std::unique_ptr<Fl_RGB_Image>> icons_;

  MenuWindow* window_ = nullptr;
  PictureBox* imBack_ = nullptr;
  DescriptionBox* laDescription_ = nullptr;
  LineShape* shVert_ = nullptr;
  LineShape* shHorz_ = nullptr;
  std::unordered_map<LabelId, EntryLabelWidget*> labels_;
  LabelId nextId_ = 1;
  int boxesOpen_ = 0;
  Fl_Cursor shape_ = FL_CURSOR_DEFAULT;
  TMainForm* form_ = nullptr;
  SurfaceObserver* observer_ = nullptr;
};

// Opens the X display for FLTK; false (and nothing opened) when there is none.
bool OpenDisplay();
// Reads the user's X resources of `d` once, so that no later lookup reads a file.
void ReadResourcesOnce(Display* d);
// The desktop's scale, Xft.dpi / 96, 1 where it is unset: read from the
// resources of the open display.
double DesktopScale();

}  // namespace brenvale

// The menu window on Win32: the FormSurface the menu logic draws through, and
// the wiring of window messages to TMainForm's handlers.
//
// Fixed controls in creation order (painting order; the pointer finds the
// last one first), then the entry labels above them: imBack, Shape1, Shape2,
// laDescription, shVert, shHorz, placed as menu/Geometry.h says.
//
// The window paints everything into one back buffer and copies it out, so
// nothing flickers. Each entry label (and the description) is also a real
// "Static" child window whose text is its caption, so screen readers find it;
// it takes no pointer (the window hit-tests its controls itself, topmost
// first) and paints its own area from the window's back buffer.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Mains.h"
#include "menu/Geometry.h"
#include "menu/Look.h"
#include "picture/Bitmap.h"

namespace brenvale::win32 {

// What a brand may replace in the window: the picture (the window takes its
// size) and the application title. Without them, the built-in picture and
// the default title.
struct WindowBrand {
  std::optional<Image> picture;
  std::string title;  // UTF-8; empty: the built-in one
};

class Win32Form : public FormSurface {
 public:
  Win32Form(HINSTANCE instance, std::string programFolder, WindowBrand brand = {});
  const std::wstring& Title() const { return title_; }
  ~Win32Form() override;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  // Makes the (hidden) window and its fixed controls; false when the system refuses.
  bool Create();
  void Attach(TMainForm* form) { form_ = form; }
  // FormCreate, run as an event of the window before it is first shown.
  void Start();
  // Centres the window on the work area, shows it and makes it the active window.
  void Show();
  // The message loop, with the Tab hook; returns when the window has closed.
  int Run();
  HWND hwnd() const { return hwnd_; }

  // FormSurface
  LabelId CreateLabel(const LabelSpec& spec) override;
  void DestroyLabel(LabelId id) override;
  void SetLabelStyle(LabelId id, TFontStyles style) override;
  TSize LabelSize(LabelId id) override;
  void SetCanvasFontSize(int points) override;
  int CanvasTextWidth(const std::string& text) override;
  int ClientWidth() override;
  void SetDescription(const std::string& text) override;
  void SetPanelVisible(bool visible) override;
  void PlaceHorzLine(int left, int top, int width) override;
  void Close() override;
  void ShowErrorBox(const std::string& text) override;
  void ShowAppErrorBox(const std::string& text) override;

 private:
  struct Label {
    LabelId id = 0;
    HWND hwnd = nullptr;
    std::wstring text;  // '&' a prefix marker
    int left = 0, top = 0, px = 0;
    TFontStyles style = 0;
    bool hand = false;
    TSize size;
  };
  // What lies under a point, topmost first.
  struct Hit {
    enum Kind { Background, Hotspot, Passive, EntryLabel } kind = Background;
    LabelId label = 0;
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

  // Runs one handler of the menu logic, never while another runs or a box is open.
  template <typename Handler>
  void Deliver(Handler&& handler) {
    if (form_ == nullptr || busy_ || boxesOpen_ > 0 || closing_) return;
    busy_ = true;
    form_->Dispatch(handler);
    busy_ = false;
    FlushDestroyed();
  }
  void FlushDestroyed();
  void RunBox(const wchar_t* caption, const std::string& text, UINT type);

  Hit HitTest(int x, int y) const;
  Label* Find(LabelId id);
  const Label* Find(LabelId id) const;
  HFONT Font(int px, TFontStyles style);
  int PointsToPx(int points) const;
  TSize Fit(const Label& label);
  void Changed(const RECT& area);
  void Compose();
  void PaintFromBuffer(HWND child);
  void PressAt(int x, int y, bool leftButton);
  void ReleaseAt(int x, int y, bool leftButton);
  void EndCapture();

  HINSTANCE instance_;
  const std::string programFolder_;
  std::optional<Image> brandPicture_;  // freed once it is in picture_
  const std::wstring title_;
  HWND hwnd_ = nullptr;
  TMainForm* form_ = nullptr;
  int dpi_ = 96;

  HBITMAP picture_ = nullptr;
  int width_ = geometry::kWindowWidth, height_ = geometry::kWindowHeight;
  HDC bufferDc_ = nullptr;
  HBITMAP buffer_ = nullptr;
  HGDIOBJ oldBuffer_ = nullptr;
  bool stale_ = true;

  std::map<std::pair<int, TFontStyles>, HFONT> fonts_;
  HFONT descriptionFont_ = nullptr;
  int canvasPx_ = look::kFormFontPx;  // the window font's

  static constexpr RECT ToRect(const geometry::Rect& g) {
    return {g.left, g.top, g.left + g.width, g.top + g.height};
  }
  const RECT description_ = ToRect(geometry::kDescription);
  HWND descriptionHwnd_ = nullptr;
  std::wstring descriptionText_;  // laDescription's caption
  const RECT vert_ = ToRect(geometry::kVertLine);
  RECT horz_ = ToRect(geometry::kHorzLine);
  const RECT shape1_ = ToRect(geometry::kShape1);
  const RECT shape2_ = ToRect(geometry::kShape2);
  bool panelVisible_ = false;

  std::vector<Label> labels_;  // creation order
  std::vector<HWND> destroyed_;
  LabelId nextId_ = 1;
  LabelId capturedLabel_ = 0;
  bool capturedHotspot_ = false;
  std::optional<LPARAM> lastMove_;  // the position of the last pointer move seen

  bool busy_ = false;
  int boxesOpen_ = 0;
  bool closing_ = false;
};

}  // namespace brenvale::win32

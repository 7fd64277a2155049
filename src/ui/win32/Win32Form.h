// The menu window on Win32: the FormSurface the menu logic draws through, and
// the wiring of window messages to TMainForm's handlers.
//
// Fixed controls in creation order (painting order; the pointer finds the
// last one first), then the entry labels above them:
//   imBack 0,0 picture | Shape1 448,272 153x113 | Shape2 32,362 177x25
//   laDescription 192,82 153x129 | shVert 272,102 2x212 | shHorz 172,36 149x2
//
// The window paints everything into one back buffer and copies it out, so
// nothing flickers. Each entry label (and the description) is also a real
// "Static" child window whose text is its caption, so screen readers find it;
// it takes no pointer (the window hit-tests its controls itself, topmost
// first) and paints its own area from the window's back buffer.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Mains.h"

namespace brenvale::win32 {

class Win32Form : public FormSurface {
 public:
  Win32Form(HINSTANCE instance, std::string programFolder);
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
  int VertLineLeft() override;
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
  HWND hwnd_ = nullptr;
  TMainForm* form_ = nullptr;
  int dpi_ = 96;

  HBITMAP picture_ = nullptr;
  int width_ = 400, height_ = 350;
  HDC bufferDc_ = nullptr;
  HBITMAP buffer_ = nullptr;
  HGDIOBJ oldBuffer_ = nullptr;
  bool stale_ = true;

  std::map<std::pair<int, TFontStyles>, HFONT> fonts_;
  HFONT descriptionFont_ = nullptr;
  int canvasPx_ = 27;  // the window font: "Arial", 27 pixels

  RECT description_{192, 82, 192 + 153, 82 + 129};
  HWND descriptionHwnd_ = nullptr;
  std::wstring descriptionText_ = L"laDescription";
  RECT vert_{272, 102, 272 + 2, 102 + 212};
  RECT horz_{172, 36, 172 + 149, 36 + 2};
  const RECT shape1_{448, 272, 448 + 153, 272 + 113};
  const RECT shape2_{32, 362, 32 + 177, 362 + 25};
  bool panelVisible_ = false;

  std::vector<Label> labels_;  // creation order
  std::vector<HWND> destroyed_;
  LabelId nextId_ = 1;
  LabelId capturedLabel_ = 0;
  bool capturedHotspot_ = false;

  bool busy_ = false;
  int boxesOpen_ = 0;
  bool closing_ = false;
};

// The whole program: window, menu logic and shell, until the window closes.
int RunLauncher(HINSTANCE instance);

}  // namespace brenvale::win32

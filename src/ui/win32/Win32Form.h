// The menu window on Win32: the FormSurface the menu logic draws through, and
// window messages handed to it as plain events.
//
// The window paints everything into one back buffer and copies it out, so
// nothing flickers: the picture, the description, the lines, then the entry
// labels, placed as menu/Geometry.h says. Each entry label (and the
// description) is also a real "Static" child window whose text is its
// caption; it takes no pointer (the menu logic says which control a point
// belongs to) and paints its own area from the window's back buffer. Screen
// readers read the entries through the objects of Win32Accessible.h, and the
// highlight as the focus.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "menu/Mains.h"
#include "menu/Geometry.h"
#include "menu/Look.h"
#include "menu/MadeUpMoves.h"
#include "picture/Bitmap.h"
#include "ui/win32/Win32Accessible.h"

namespace brenvale::win32 {

// What a brand may replace in the window: the picture (the window takes its
// size) and the application title. Without them, the built-in picture and
// the default title.
struct WindowBrand {
  std::optional<Image> picture;
  std::string title;  // UTF-8; empty: the built-in one
};

struct DibPicture;

class Win32Form : public FormSurface, private AccessibleWindow {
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
  int CanvasTextWidth(const std::string& text, int points) override;
  int ClientWidth() override;
  int ClientHeight() override;
  void SetDescription(const std::string& text) override;
  void SetPanelVisible(bool visible) override;
  void PlaceHorzLine(int left, int top, int width) override;
  void CapturePointer() override;
  void ReleasePointer() override;
  void Close() override;
  // The system draws the boxes' one button: its own word shows on it.
  void ShowErrorBox(const BoxTexts& box) override;
  void ShowAppErrorBox(const std::string& text, const std::string& button) override;

 private:
  // AccessibleWindow
  HWND Window() const override { return hwnd_; }
  // The menu as readers meet it now.
  accessible::Menu Model() override;
  HWND EntryWindow(LabelId id) const override;
  LabelId ToldFocus() const override { return toldFocus_; }
  void Press(LabelId id) override;

  // What changed since readers were last told: the focus (an entry's or the
  // container's) told after every change, a load and a return, the
  // container's new name after a load, and an open box that is the active
  // window again.
  void Tell();
  HWND OpenBox() const;  // the box over the window, while one shows

  struct Label {
    LabelId id = 0;
    HWND hwnd = nullptr;
    std::wstring text;  // '&' a prefix marker
    std::wstring shown;                     // the caption as it shows, markers applied
    std::size_t mnemonic = std::wstring::npos;  // the underlined character in `shown`
    int left = 0, top = 0, px = 0;
    TFontStyles style = 0;
    TSize size;
    RECT Bounds() const { return {left, top, left + size.Width, top + size.Height}; }
  };

  // Create's steps: the window class, the picture (which gives the window
  // its size), the back buffer, and the child windows that readers read.
  bool RegisterWindowClass();
  void ChoosePicture(DibPicture& picture);
  bool MakeBuffers(const DibPicture& picture);
  // A "Static" child window over `r` whose text is `text`; it paints from the
  // back buffer and takes no pointer. `visible`: WS_VISIBLE or 0.
  HWND MakeChild(const std::wstring& text, const RECT& r, DWORD visible);

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

  // What Handle hands the window's messages to: the keys' and the pointer's
  // to Input, which says whether `msg` was one of them.
  bool Input(UINT msg, WPARAM wp, LPARAM lp);
  void Paint();  // WM_PAINT: the invalid area from the back buffer
  // A WM_MOUSEMOVE: handed on when it is the pointer's own.
  void MouseMoved(int x, int y);
  void MouseLeft();  // WM_MOUSELEAVE: whether the pointer left for real
  // A button's press or release (`msg`: its WM_xBUTTONDOWN or WM_xBUTTONUP).
  void ButtonChanged(UINT msg, int x, int y);
  LRESULT ShowShape();  // WM_SETCURSOR over the client area: the shape the menu logic says
  void ActivateEntry(LabelId id);  // a reader's activation, posted as kActivateEntry
  void Destroyed();                // WM_NCDESTROY: the window and its children are gone

  void RunBox(const wchar_t* caption, const std::string& text, UINT type);

  Label* Find(LabelId id);
  const Label* Find(LabelId id) const;
  HFONT Font(int px, TFontStyles style);
  // Draws `text` from its top-left corner in the selected font at the
  // advances GDI measures for it, with the character at `mnemonic` (or all of
  // it, `underline`) underlined as the Linux window underlines.
  void DrawLine(const std::wstring& text, int x, int top, int px, std::size_t mnemonic,
                bool underline);
  int PointsToPx(int points) const;
  TSize Fit(const Label& label);
  void Changed(const RECT& area);
  // Paints the whole back buffer anew once something has changed since the last time.
  void Compose();
  void DrawPicture();
  void DrawPanel();  // laDescription, shVert and shHorz
  void PaintFromBuffer(HWND child);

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

  static constexpr RECT ToRect(const geometry::Rect& g) {
    return {g.left, g.top, g.left + g.width, g.top + g.height};
  }
  const RECT description_ = ToRect(geometry::kDescription);
  HWND descriptionHwnd_ = nullptr;
  std::wstring descriptionText_;  // laDescription's caption
  const RECT vert_ = ToRect(geometry::kVertLine);
  RECT horz_ = ToRect(geometry::kHorzLine);
  bool panelVisible_ = false;

  // Where the last move handed on was; whether the system reports the
  // pointer's leaving (TrackMouseEvent), and whether it left since, off the
  // window and not under another window.
  MadeUpMoves moves_;  // the pointer's own moves, told from the system's
  LabelId toldFocus_ = 0;
  bool tracking_ = false;
  std::vector<Label> labels_;  // creation order
  LabelId nextId_ = 1;
  accessible::Menu told_;               // what readers were last told
  Accessibility accessibility_{*this};  // last: it asks the rest
};

}  // namespace brenvale::win32

// The Win32 menu window: window messages to the menu logic, painting from one back buffer.
#include "ui/win32/Win32Form.h"

#include <windowsx.h>

#include "brand/ResourceIds.h"
#include "menu/Text.h"
#include "platform/win32/WinText.h"

namespace brenvale::win32 {

// The window's picture as GDI takes it: a header and the bits it describes,
// the brand's converted here and held for as long as the window is made.
struct DibPicture {
  BITMAPINFO brandInfo{};
  std::vector<unsigned char> brandBits;
  const BITMAPINFO* info = nullptr;  // nullptr: no picture, the window's colour shows
  const void* bits = nullptr;
};

namespace {

constexpr wchar_t kClassName[] = L"TMainForm";
constexpr COLORREF Ref(look::Rgb c) {
  return RGB(c.r, c.g, c.b);
}
constexpr COLORREF kEntryRed = Ref(look::kEntryRed);
constexpr COLORREF kFormColour = Ref(look::kFormColour);
// An accessibility client's activation of an entry (wParam its label), run
// once the client's call has returned, as any event is.
constexpr UINT kActivateEntry = WM_APP + 1;
// Readers are told what changed once the system's activation is done.
constexpr UINT kTell = WM_APP + 2;

WNDPROC staticProc = nullptr;  // the system's "Static" procedure under our child procedure

PointerButton ButtonOf(UINT msg) {
  if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP) return PointerButton::Right;
  if (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP) return PointerButton::Middle;
  return PointerButton::Left;
}

TShiftState KeyShift(LPARAM lp) {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (lp & (1 << 29)) s |= ssAlt;  // never set on WM_KEYDOWN
  return s;
}

// The background picture: a bitmap resource, 8 bits per pixel with its colour table.
const BITMAPINFO* PictureResource(HINSTANCE instance) {
  HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(kBackgroundId), MAKEINTRESOURCEW(2));
  HGLOBAL mem = res != nullptr ? LoadResource(instance, res) : nullptr;
  const auto* info = mem != nullptr ? static_cast<const BITMAPINFO*>(LockResource(mem)) : nullptr;
  if (info == nullptr || SizeofResource(instance, res) < sizeof(BITMAPINFOHEADER) ||
      info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0) {
    return nullptr;
  }
  return info;
}

const void* PictureBits(const BITMAPINFO* info) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const DWORD colours =
      h.biClrUsed != 0 ? h.biClrUsed : (h.biBitCount <= 8 ? 1u << h.biBitCount : 0);
  return reinterpret_cast<const BYTE*>(info) + h.biSize + colours * sizeof(RGBQUAD);
}

// A brand's picture as GDI takes it: top-down 32-bit rows (BGRX), which need
// no padding whatever the width.
void BrandDib(const Image& img, DibPicture& out) {
  BITMAPINFOHEADER& h = out.brandInfo.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = img.width;
  h.biHeight = -img.height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  out.brandBits.resize(static_cast<std::size_t>(img.width) * img.height * 4);
  for (std::size_t i = 0, n = static_cast<std::size_t>(img.width) * img.height; i < n; ++i) {
    const unsigned char* p = &img.pixels[i * img.depth];
    out.brandBits[4 * i] = p[2];
    out.brandBits[4 * i + 1] = p[1];
    out.brandBits[4 * i + 2] = p[0];
  }
  out.info = &out.brandInfo;
  out.bits = out.brandBits.data();
}

}  // namespace

Win32Form::Win32Form(HINSTANCE instance, std::string programFolder, WindowBrand brand)
    : instance_(instance),
      programFolder_(std::move(programFolder)),
      brandPicture_(std::move(brand.picture)),
      title_(Wide(brand.title.empty() ? look::kDefaultTitle : brand.title)),
      descriptionText_(Wide(look::kPlaceholderCaption)) {}

Win32Form::~Win32Form() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  for (auto& f : fonts_) DeleteObject(f.second);
  if (descriptionFont_ != nullptr) DeleteObject(descriptionFont_);
  if (bufferDc_ != nullptr) {
    SelectObject(bufferDc_, oldBuffer_);
    DeleteDC(bufferDc_);
  }
  if (buffer_ != nullptr) DeleteObject(buffer_);
  if (picture_ != nullptr) DeleteObject(picture_);
}

bool Win32Form::Create() {
  if (!RegisterWindowClass()) return false;
  DibPicture picture;
  ChoosePicture(picture);
  if (!MakeBuffers(picture)) return false;
  // Borderless, listed in the taskbar under the application title.
  hwnd_ = CreateWindowExW(WS_EX_APPWINDOW, kClassName, title_.c_str(), WS_POPUP, 0, 0, width_,
                          height_, nullptr, nullptr, instance_, this);
  if (hwnd_ == nullptr) return false;
  descriptionFont_ =
      CreateFontW(-look::kDescriptionPx, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                  Wide(look::kDescriptionFace).c_str());
  // laDescription as a child window too, hidden, so that screen readers read it.
  descriptionHwnd_ = MakeChild(descriptionText_, description_, 0);
  return true;
}

bool Win32Form::RegisterWindowClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Win32Form::WindowProc;
  wc.hInstance = instance_;
  wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(kIconId));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;  // no background brush: the picture covers it all
  // A second window of the process (tests make many) finds the class there.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void Win32Form::ChoosePicture(DibPicture& picture) {
  // The window takes its size from the picture: the brand's where it has
  // one, else the built-in bitmap resource.
  if (brandPicture_) {
    BrandDib(*brandPicture_, picture);
    brandPicture_.reset();
  } else if ((picture.info = PictureResource(instance_)) != nullptr) {
    picture.bits = PictureBits(picture.info);
  }
  if (picture.info != nullptr) {
    const BITMAPINFOHEADER& h = picture.info->bmiHeader;
    width_ = h.biWidth;
    height_ = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  }
}

bool Win32Form::MakeBuffers(const DibPicture& picture) {
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  if (dpi_ <= 0) dpi_ = 96;
  bufferDc_ = CreateCompatibleDC(screen);
  buffer_ = CreateCompatibleBitmap(screen, width_, height_);
  if (picture.info != nullptr) picture_ = CreateCompatibleBitmap(screen, width_, height_);
  ReleaseDC(nullptr, screen);
  if (bufferDc_ == nullptr || buffer_ == nullptr) return false;
  oldBuffer_ = SelectObject(bufferDc_, buffer_);
  if (picture_ != nullptr) {
    // Decoded once (GDI reads the run-length encoding) into a bitmap of the screen's format.
    HGDIOBJ old = SelectObject(bufferDc_, picture_);
    StretchDIBits(bufferDc_, 0, 0, width_, height_, 0, 0, width_, height_, picture.bits,
                  picture.info, DIB_RGB_COLORS, SRCCOPY);
    SelectObject(bufferDc_, old);
  }
  return true;
}

HWND Win32Form::MakeChild(const std::wstring& text, const RECT& r, DWORD visible) {
  HWND child =
      CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | visible | SS_LEFT, r.left, r.top,
                      r.right - r.left, r.bottom - r.top, hwnd_, nullptr, instance_, nullptr);
  if (child == nullptr) return nullptr;
  staticProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Form::ChildProc)));
  SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return child;
}

void Win32Form::Show() {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width_) / 2,
               work.top + (work.bottom - work.top - height_) / 2, width_, height_,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
}

void Win32Form::Start() {
  if (form_ != nullptr) form_->Start();
}

int Win32Form::Run() {
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // The Tab hook: a Tab key-down goes to the key handler while the menu
    // window is active, and nothing else sees it, so no focus ever moves.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetActiveWindow() == hwnd_) {
      if (form_ != nullptr) form_->KeyDown(vkTab, KeyShift(msg.lParam));
      Tell();
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    // What the message changed (a highlight, a new menu) reaches readers now.
    Tell();
  }
  return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK Win32Form::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    self = static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  }
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->Handle(msg, wp, lp);
}

LRESULT CALLBACK Win32Form::ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // the menu logic says which control a point belongs to
    case WM_ERASEBKGND:
      return 1;
    case WM_GETOBJECT:
      if (self != nullptr) {
        for (const Label& l : self->labels_) {
          LRESULT answer = 0;
          if (l.hwnd == hwnd && self->accessibility_.Answer(l.id, wp, lp, &answer)) return answer;
        }
      }
      break;
    case WM_PAINT:
      if (self != nullptr) {
        self->PaintFromBuffer(hwnd);
        return 0;
      }
      break;
    default:
      break;
  }
  return CallWindowProcW(staticProc, hwnd, msg, wp, lp);
}

LRESULT Win32Form::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the background counts as erased; the picture paints over everything
    case WM_PAINT:
      Paint();
      return 0;
    case WM_PRINTCLIENT:
      Compose();
      BitBlt(reinterpret_cast<HDC>(wp), 0, 0, width_, height_, bufferDc_, 0, 0, SRCCOPY);
      return 0;
    case WM_KEYDOWN:
      // The key map is in virtual-key codes; Tab came through the loop's hook.
      if (wp != VK_TAB && form_ != nullptr) form_->KeyDown(static_cast<int>(wp), KeyShift(lp));
      return 0;
    case WM_MOUSEMOVE:
      MouseMoved(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    case WM_MOUSELEAVE:
      MouseLeft();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      ButtonChanged(msg, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the pointer; our own release says so too, with none.
      if (form_ != nullptr && reinterpret_cast<HWND>(lp) != hwnd_) form_->CaptureLost();
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT && form_ != nullptr) return ShowShape();
      break;
    case WM_GETOBJECT: {
      LRESULT answer = 0;
      if (accessibility_.Answer(0, wp, lp, &answer)) return answer;
      break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      // Back from another window or a box: the focus is told again.
      Tell();
      break;
    case WM_ACTIVATEAPP:
      // Sent to the window even under its box, which has no window of ours
      // to say that it was the active window again.
      PostMessageW(hwnd_, kTell, 0, 0);
      break;
    case kTell:
      Tell();
      return 0;
    case kActivateEntry:
      ActivateEntry(static_cast<LabelId>(wp));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      Destroyed();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void Win32Form::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  Compose();
  const RECT& r = ps.rcPaint;
  BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, bufferDc_, r.left, r.top, SRCCOPY);
  EndPaint(hwnd_, &ps);
}

void Win32Form::MouseLeft() {
  // Left for real where the pointer is off the window now; a window that
  // came over it leaves it where it was.
  tracking_ = false;
  POINT p{};
  RECT client{};
  GetCursorPos(&p);
  ScreenToClient(hwnd_, &p);
  GetClientRect(hwnd_, &client);
  moves_.Left(!PtInRect(&client, p));
}

void Win32Form::ButtonChanged(UINT msg, int x, int y) {
  moves_.At(x, y);  // the menu moves there first
  if (form_ == nullptr) return;
  const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  if (down) {
    form_->ButtonDown(ButtonOf(msg), x, y);
  } else {
    form_->ButtonUp(ButtonOf(msg), x, y);
  }
}

LRESULT Win32Form::ShowShape() {
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(hwnd_, &p);
  const bool hand = form_->ShapeAt(p.x, p.y) == PointerShape::Hand;
  SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
  return TRUE;
}

void Win32Form::ActivateEntry(LabelId id) {
  if (form_ != nullptr && accessible::CanPress(Model(), id)) accessible::Press(*form_, id);
}

void Win32Form::Destroyed() {
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
  descriptionHwnd_ = nullptr;
  labels_.clear();
}

void Win32Form::MouseMoved(int x, int y) {
  // The entry labels and the description are child windows, made, shown,
  // hidden and destroyed as the menu changes: each change makes a move up.
  if (!moves_.Take(x, y)) return;
  if (!tracking_) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
    tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  if (form_ != nullptr) form_->PointerMoved(x, y);
}

Win32Form::Label* Win32Form::Find(LabelId id) {
  for (Label& l : labels_) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

const Win32Form::Label* Win32Form::Find(LabelId id) const {
  for (const Label& l : labels_) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

accessible::Menu Win32Form::Model() {
  if (form_ == nullptr || hwnd_ == nullptr) return {};
  // A message box, being modal, disables the window while it is open.
  std::optional<accessible::Box> box;
  if (!IsWindowEnabled(hwnd_)) box = accessible::Box{};
  // The keyboard is ours while the window or its box has it.
  HWND focus = GetFocus();
  const bool holds = focus != nullptr &&
                     (focus == hwnd_ || (box && GetAncestor(focus, GA_ROOTOWNER) == hwnd_));
  accessible::Menu m =
      accessible::Describe(*form_, *this, accessible::WindowState{Utf8(title_), holds, box});
  if (m.name.empty()) m.name = Utf8(title_);
  return m;
}

HWND Win32Form::EntryWindow(LabelId id) const {
  const Label* l = Find(id);
  return l != nullptr ? l->hwnd : nullptr;
}

HWND Win32Form::OpenBox() const {
  HWND focus = GetFocus();
  if (focus == nullptr || IsWindowEnabled(hwnd_)) return nullptr;
  HWND box = GetAncestor(focus, GA_ROOT);
  return box != hwnd_ && GetWindow(box, GW_OWNER) == hwnd_ ? box : nullptr;
}

void Win32Form::Tell() {
  if (form_ == nullptr || hwnd_ == nullptr) return;
  accessible::Menu now = Model();
  const std::vector<accessible::Event> events = accessible::Changes(told_, now);
  const bool boxWasOpen = told_.box.has_value();
  told_ = std::move(now);
  using K = accessible::Event::Kind;
  for (const accessible::Event& e : events) {
    if (e.kind == K::MenuLoaded) {
      NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
      NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd_, OBJID_CLIENT, CHILDID_SELF);
    } else if (e.kind == K::BoxActivated && boxWasOpen) {
      // A box that shows tells itself; one that becomes the active window
      // again is told here, with its focused button.
      if (HWND box = OpenBox()) {
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, box, OBJID_WINDOW, CHILDID_SELF);
        NotifyWinEvent(EVENT_OBJECT_FOCUS, GetFocus(), OBJID_CLIENT, CHILDID_SELF);
      }
    } else if (e.kind == K::FocusMoved) {
      toldFocus_ = e.item;
      const Label* l = e.item != 0 ? Find(e.item) : nullptr;
      if (l != nullptr && l->hwnd != nullptr) {
        NotifyWinEvent(EVENT_OBJECT_FOCUS, l->hwnd, OBJID_CLIENT, CHILDID_SELF);
      } else {
        NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd_, OBJID_CLIENT, CHILDID_SELF);
      }
    }
    // The window's activation and the box are the system's to tell
    // (EVENT_SYSTEM_FOREGROUND, the box's own events).
  }
}

void Win32Form::Press(LabelId id) {
  if (hwnd_ != nullptr) PostMessageW(hwnd_, kActivateEntry, static_cast<WPARAM>(id), 0);
}

int Win32Form::PointsToPx(int points) const {
  return MulDiv(points, dpi_, 72);
}

HFONT Win32Form::Font(int px, TFontStyles style) {
  const TFontStyles key = style & fsBold;  // the underline is drawn (DrawLine)
  auto it = fonts_.find({px, key});
  if (it != fonts_.end()) return it->second;
  HFONT f = CreateFontW(-px, 0, 0, 0, (key & fsBold) ? FW_BOLD : FW_NORMAL, FALSE,
                        FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                        Wide(look::kFormFace).c_str());
  fonts_[{px, key}] = f;
  return f;
}

TSize Win32Form::Fit(const Label& label) {
  // Fitted to the caption as it shows in the label's font: its width and the font's height.
  SelectObject(bufferDc_, Font(label.px, label.style));
  SIZE sz{};
  GetTextExtentPoint32W(bufferDc_, label.shown.c_str(), static_cast<int>(label.shown.size()), &sz);
  TEXTMETRICW tm{};
  GetTextMetricsW(bufferDc_, &tm);
  return {sz.cx, tm.tmHeight};
}

void Win32Form::DrawLine(const std::wstring& text, int x, int top, int px, std::size_t mnemonic,
                         bool underline) {
  // Each character at the advance that measuring gave it: Wine draws glyphs
  // that GDI draws without grey levels at the advances of their bitmaps,
  // which need not add up to what it measured.
  const int n = static_cast<int>(text.size());
  std::vector<INT> ends(text.size() + 1, 0), dx(text.size() + 1, 0);
  SIZE sz{};
  if (n > 0) GetTextExtentExPointW(bufferDc_, text.c_str(), n, 0, nullptr, ends.data(), &sz);
  for (int i = 0; i < n; ++i) dx[i] = ends[i] - (i > 0 ? ends[i - 1] : 0);
  TEXTMETRICW tm{};
  GetTextMetricsW(bufferDc_, &tm);
  SetTextAlign(bufferDc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  ExtTextOutW(bufferDc_, x, top, 0, nullptr, text.c_str(), static_cast<UINT>(n), dx.data());
  const int lineTop = top + tm.tmAscent + look::UnderlineOffset(px);
  const int thickness = look::UnderlineThickness(px);
  HBRUSH red = CreateSolidBrush(kEntryRed);
  if (underline && n > 0) {
    const RECT r{x, lineTop, x + ends[n - 1], lineTop + thickness};
    FillRect(bufferDc_, &r, red);
  } else if (mnemonic < text.size()) {
    // A character beyond the basic plane is two units: both are underlined.
    const std::size_t last =
        (IS_HIGH_SURROGATE(text[mnemonic]) && mnemonic + 1 < text.size()) ? mnemonic + 1 : mnemonic;
    const int from = mnemonic > 0 ? ends[mnemonic - 1] : 0;
    const RECT r{x + from, lineTop, x + ends[last], lineTop + thickness};
    FillRect(bufferDc_, &r, red);
  }
  DeleteObject(red);
}

void Win32Form::Changed(const RECT& area) {
  stale_ = true;
  if (hwnd_ != nullptr) InvalidateRect(hwnd_, &area, FALSE);
}

void Win32Form::Compose() {
  if (!stale_) return;
  stale_ = false;
  // In the controls' creation order, the topmost last, as the pointer finds them.
  DrawPicture();
  SetBkMode(bufferDc_, TRANSPARENT);
  SetTextColor(bufferDc_, kEntryRed);
  if (panelVisible_) DrawPanel();
  for (const Label& l : labels_) {
    SelectObject(bufferDc_, Font(l.px, l.style));
    DrawLine(l.shown, l.left, l.top, l.px, l.mnemonic, (l.style & fsUnderline) != 0);
  }
}

void Win32Form::DrawPicture() {
  if (picture_ == nullptr) {
    HBRUSH b = CreateSolidBrush(kFormColour);
    const RECT all{0, 0, width_, height_};
    FillRect(bufferDc_, &all, b);
    DeleteObject(b);
    return;
  }
  HDC pic = CreateCompatibleDC(bufferDc_);
  HGDIOBJ old = SelectObject(pic, picture_);
  BitBlt(bufferDc_, 0, 0, width_, height_, pic, 0, 0, SRCCOPY);
  SelectObject(pic, old);
  DeleteDC(pic);
}

namespace {

// GDI's width of UTF-8 text in the font selected into `dc`.
int Extent(HDC dc, std::string_view utf8) {
  const std::wstring w = Wide(utf8);
  SIZE sz{};
  GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &sz);
  return sz.cx;
}

}  // namespace

void Win32Form::DrawPanel() {
  // The description in the lines the menu logic breaks it into, measured
  // with GDI in the description's font, one line height (tmHeight) apart,
  // the block centred vertically and cut to the box; then the two lines.
  SelectObject(bufferDc_, descriptionFont_);
  const WrappedText wrapped = WrapDescription(
      Utf8(descriptionText_), geometry::kDescription.width,
      [this](std::string_view part) { return Extent(bufferDc_, part); });
  TEXTMETRICW tm{};
  GetTextMetricsW(bufferDc_, &tm);
  const int lineHeight = tm.tmHeight;
  const int h = lineHeight * static_cast<int>(wrapped.lines.size());
  int top = geometry::CentredTop(description_.top, geometry::kDescription.height, h);
  const int saved = SaveDC(bufferDc_);
  IntersectClipRect(bufferDc_, description_.left, description_.top, description_.right,
                    description_.bottom);
  const std::string& shown = wrapped.text.shown;
  for (const TextLine& line : wrapped.lines) {
    const std::size_t at = wrapped.text.mnemonicAt;
    const std::string_view text = std::string_view(shown).substr(line.begin, line.length);
    const bool marked = at != std::string::npos && at >= line.begin && at < line.begin + line.length;
    DrawLine(Wide(text), description_.left, top, look::kDescriptionPx,
             marked ? Wide(text.substr(0, at - line.begin)).size() : std::wstring::npos, false);
    top += lineHeight;
  }
  RestoreDC(bufferDc_, saved);

  HBRUSH red = CreateSolidBrush(kEntryRed);
  FillRect(bufferDc_, &vert_, red);
  if (horz_.right > horz_.left) FillRect(bufferDc_, &horz_, red);
  DeleteObject(red);
}

void Win32Form::PaintFromBuffer(HWND child) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(child, &ps);
  Compose();
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
  BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, bufferDc_, r.left, r.top, SRCCOPY);
  EndPaint(child, &ps);
}

LabelId Win32Form::CreateLabel(const LabelSpec& spec) {
  Label l;
  l.id = nextId_++;
  l.text = Wide(spec.caption);
  const PrefixedText prefixed = ApplyPrefix(Utf8(l.text));
  l.shown = Wide(prefixed.shown);
  if (prefixed.mnemonicAt != std::string::npos) {
    l.mnemonic = Wide(std::string_view(prefixed.shown).substr(0, prefixed.mnemonicAt)).size();
  }
  l.left = spec.left;
  l.top = spec.top;
  l.px = PointsToPx(spec.size);
  l.style = spec.style;
  l.size = Fit(l);
  // The child window carries the caption for screen readers; the newest lies on top.
  l.hwnd = MakeChild(l.text, l.Bounds(), WS_VISIBLE);
  if (l.hwnd != nullptr) {
    SetWindowPos(l.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  labels_.push_back(l);
  Changed(l.Bounds());
  return l.id;
}

void Win32Form::DestroyLabel(LabelId id) {
  for (auto it = labels_.begin(); it != labels_.end(); ++it) {
    if (it->id != id) continue;
    Changed(it->Bounds());
    // The child window takes no input, so no handler of its own is running.
    accessibility_.Forget(id);
    if (it->hwnd != nullptr) DestroyWindow(it->hwnd);
    labels_.erase(it);
    return;
  }
}

void Win32Form::SetLabelStyle(LabelId id, TFontStyles style) {
  Label* l = Find(id);
  if (l == nullptr) return;
  const RECT before = l->Bounds();
  l->style = style;
  l->size = Fit(*l);
  if (l->hwnd != nullptr) {
    SetWindowPos(l->hwnd, nullptr, 0, 0, l->size.Width, l->size.Height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Changed(before);
  Changed(l->Bounds());
}

TSize Win32Form::LabelSize(LabelId id) {
  const Label* l = Find(id);
  return l == nullptr ? TSize{} : l->size;
}

int Win32Form::CanvasTextWidth(const std::string& text, int points) {
  // Every character counts, '&' included.
  const std::wstring w = Wide(text);
  SelectObject(bufferDc_, Font(points == 0 ? look::kFormFontPx : PointsToPx(points), 0));
  SIZE sz{};
  GetTextExtentPoint32W(bufferDc_, w.c_str(), static_cast<int>(w.size()), &sz);
  return sz.cx;
}

int Win32Form::ClientWidth() {
  return width_;
}

int Win32Form::ClientHeight() {
  return height_;
}

void Win32Form::SetDescription(const std::string& text) {
  descriptionText_ = Wide(text);
  if (descriptionHwnd_ != nullptr) SetWindowTextW(descriptionHwnd_, descriptionText_.c_str());
  if (panelVisible_) Changed(description_);
}

void Win32Form::SetPanelVisible(bool visible) {
  if (visible == panelVisible_) return;
  panelVisible_ = visible;
  if (descriptionHwnd_ != nullptr) {
    ShowWindow(descriptionHwnd_, visible ? SW_SHOWNA : SW_HIDE);
  }
  Changed(description_);
  Changed(vert_);
  Changed(horz_);
}

void Win32Form::PlaceHorzLine(int left, int top, int width) {
  Changed(horz_);
  // A line of zero or negative width shows nothing and takes no pointer.
  horz_ = {left, top, left + (width > 0 ? width : 0), top + look::kLineThickness};
  Changed(horz_);
}

void Win32Form::CapturePointer() {
  if (hwnd_ != nullptr) SetCapture(hwnd_);
}

void Win32Form::ReleasePointer() {
  if (hwnd_ != nullptr && GetCapture() == hwnd_) ReleaseCapture();
}

void Win32Form::Close() {
  // Closed once the handler has returned.
  if (hwnd_ != nullptr) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void Win32Form::RunBox(const wchar_t* caption, const std::string& text, UINT type) {
  // Modal: the menu window takes no input while the box is open.
  MessageBoxW(hwnd_, Wide(text, programFolder_).c_str(), caption, type);
}

void Win32Form::ShowErrorBox(const BoxTexts& box) {
  RunBox(Wide(box.caption).c_str(), box.text, MB_OK | MB_ICONERROR);
}

void Win32Form::ShowAppErrorBox(const std::string& text, const std::string&) {
  RunBox(title_.c_str(), text, MB_OK | MB_ICONSTOP);
}

}  // namespace brenvale::win32

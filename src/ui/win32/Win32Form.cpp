// The Win32 menu window: made, shown and run, its messages handed to the
// input, painting and accessibility units, and its message boxes.
#include "ui/win32/Win32Form.h"

#include "brand/ResourceIds.h"
#include "platform/win32/WinText.h"
#include "ui/win32/Win32Dib.h"
#include "ui/win32/Win32FormParts.h"

namespace brenvale::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TMainForm";
WNDPROC staticProc = nullptr;  // the system's "Static" procedure under our child procedure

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
  if (Input(msg, wp, lp)) return 0;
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

void Win32Form::Destroyed() {
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
  descriptionHwnd_ = nullptr;
  labels_.clear();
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

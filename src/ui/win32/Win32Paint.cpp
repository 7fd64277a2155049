// Painting the Win32 window: everything is composed in one back buffer, from
// which the window and its child windows are painted.
#include "menu/Geometry.h"
#include "menu/Text.h"
#include "platform/win32/WinText.h"
#include "ui/win32/Win32Form.h"
#include "ui/win32/Win32FormParts.h"

namespace brenvale::win32 {

void Win32Form::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  Compose();
  const RECT& r = ps.rcPaint;
  BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, bufferDc_, r.left, r.top, SRCCOPY);
  EndPaint(hwnd_, &ps);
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

}  // namespace brenvale::win32

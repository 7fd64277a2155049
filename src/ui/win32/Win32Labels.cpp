// The Win32 window's controls as the menu logic places them: labels, each a
// child window for screen readers, the description and the connector's lines.
#include "menu/Text.h"
#include "platform/win32/WinText.h"
#include "ui/win32/Win32Form.h"

namespace brenvale::win32 {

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

}  // namespace brenvale::win32

// A FormSurface with no window behind it: text measures with a fixed width a
// character (0 by default), labels with one fixed size, and nothing is kept.
// For tools that load menus without a display, and for benchmarks.
#pragma once

#include <string>

#include "menu/FormSurface.h"
#include "menu/Geometry.h"

namespace brenvale {

class NullSurface : public FormSurface {
 public:
  NullSurface() = default;
  NullSurface(int charWidth, TSize labelSize) : charWidth_(charWidth), labelSize_(labelSize) {}

  LabelId CreateLabel(const LabelSpec&) override { return next_++; }
  void DestroyLabel(LabelId) override {}
  void SetLabelStyle(LabelId, TFontStyles) override {}
  TSize LabelSize(LabelId) override { return labelSize_; }
  int CanvasTextWidth(const std::string& text, int) override {
    return charWidth_ * static_cast<int>(text.size());
  }
  int ClientWidth() override { return geometry::kWindowWidth; }
  int ClientHeight() override { return geometry::kWindowHeight; }
  void SetDescription(const std::string&) override {}
  void SetPanelVisible(bool) override {}
  void PlaceHorzLine(int, int, int) override {}
  void Close() override {}
  void ShowErrorBox(const BoxTexts&) override {}
  void ShowAppErrorBox(const std::string&, const std::string&) override {}

 private:
  const int charWidth_ = 0;
  const TSize labelSize_{};
  LabelId next_ = 1;
};

}  // namespace brenvale

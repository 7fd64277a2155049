// A FormSurface without a display: fixed text metrics, and a record of every
// call so that tests can check what the window was asked to do, and in which
// order.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "menu/Mains.h"
#include "PointerMoveDuringPanelChange.h"
#include "menu/Geometry.h"
#include "menu/Text.h"

namespace brenvale::test {

struct FakeLabel {
  LabelSpec spec;
  TFontStyles style = 0;
  bool alive = true;
};

class FakeSurface : public FormSurface {
 public:
  // Pixels per character of a label, by (points, bold); labels are one line high.
  std::map<std::pair<int, bool>, int> charWidth = {
      {{16, false}, 9}, {{16, true}, 10}, {{10, false}, 6}, {{10, true}, 7}};
  std::map<int, int> lineHeight = {{16, 24}, {10, 16}};
  int windowFontCharWidth = 15;  // the canvas before the language column sets 10 points
  int clientWidth = geometry::kWindowWidth;
  int clientHeight = geometry::kWindowHeight;

  LabelId CreateLabel(const LabelSpec& spec) override {
    const LabelId id = nextId_++;
    labels[id] = {spec, spec.style, true};
    log.push_back("create " + std::to_string(id) + " " + spec.caption);
    return id;
  }
  void DestroyLabel(LabelId id) override {
    labels.at(id).alive = false;
    log.push_back("destroy " + std::to_string(id));
  }
  void SetLabelStyle(LabelId id, TFontStyles style) override {
    FakeLabel& l = labels.at(id);
    if (!l.alive) throw std::logic_error("style set on a destroyed label");
    l.style = style;
    log.push_back("style " + std::to_string(id) + " " + std::to_string(style));
  }
  TSize LabelSize(LabelId id) override {
    const FakeLabel& l = labels.at(id);
    const int per = charWidth.at({l.spec.size, (l.style & fsBold) != 0});
    return {per * static_cast<int>(ApplyPrefix(l.spec.caption).shown.size()),
            lineHeight.at(l.spec.size)};
  }
  int CanvasTextWidth(const std::string& text, int points) override {
    canvasPoints = points;
    const int per = canvasPoints == 0 ? windowFontCharWidth : charWidth.at({canvasPoints, false});
    return per * static_cast<int>(text.size());
  }
  int ClientWidth() override { return clientWidth; }
  int ClientHeight() override { return clientHeight; }

  void SetDescription(const std::string& text) override { description = text; }
  void SetPanelVisible(bool visible) override {
    if (reenter != nullptr && visible != panelVisible) {
      PointerMoveDuringPanelChange(*reenter, pointerOver);
    }
    if (duringPanelChange && visible != panelVisible) duringPanelChange();
    panelVisible = visible;
    log.push_back(visible ? "panel on" : "panel off");
  }
  void PlaceHorzLine(int left, int top, int width) override {
    horzLeft = left, horzTop = top, horzWidth = width;
  }

  void CapturePointer() override { ++captures; }
  void ReleasePointer() override { ++releases; }
  void Close() override { ++closes; }
  void ShowErrorBox(const BoxTexts& box) override {
    errorBoxes.push_back(box.text);
    errorBoxWords.push_back({box.caption, box.button});
    if (duringBox) duringBox();
  }
  void ShowAppErrorBox(const std::string& text, const std::string& button) override {
    appErrorBoxes.push_back(text);
    appErrorButtons.push_back(button);
    if (duringBox) duringBox();
  }

  // Labels still on the window, in creation order.
  std::vector<const FakeLabel*> Alive() const {
    std::vector<const FakeLabel*> out;
    for (const auto& [id, l] : labels) {
      if (l.alive) out.push_back(&l);
    }
    return out;
  }

  // Re-entry as a toolkit makes it: when `reenter` is set, every change of the
  // panel's visibility delivers a pointer move over `pointerOver` (0: the
  // background) through reenter->Dispatch at once.
  TMainForm* reenter = nullptr;
  LabelId pointerOver = 0;
  // Any events at all, run at the same moment.
  std::function<void()> duringPanelChange;
  // Events the user makes while a box is open, run before it returns.
  std::function<void()> duringBox;

  std::map<LabelId, FakeLabel> labels;
  std::vector<std::string> log;
  int canvasPoints = 0;  // of the last measurement
  std::string description;
  bool panelVisible = false;
  int horzLeft = 0, horzTop = 0, horzWidth = 0;
  int closes = 0;
  int captures = 0, releases = 0;
  std::vector<std::string> errorBoxes;  // texts
  std::vector<std::pair<std::string, std::string>> errorBoxWords;  // caption and button
  std::vector<std::string> appErrorBoxes;
  std::vector<std::string> appErrorButtons;

 private:
  LabelId nextId_ = 1;
};

// A Shell that records what it was asked to open and answers a set result.
class FakeShell : public Shell {
 public:
  int result = 42;
  std::vector<std::pair<std::string, std::string>> opened;  // target, working dir
  int Open(const std::string& target, const std::string& workingDir) override {
    opened.emplace_back(target, workingDir);
    return result;
  }
  // Set: the target as handed over, as the Linux opener reads it ('\\' as '/').
  bool slashes = false;
  std::string AsHanded(const std::string& target, const std::string& workingDir) const override {
    if (!slashes) return Shell::AsHanded(target, workingDir);
    std::string out = target;
    for (char& c : out) {
      if (c == '\\') c = '/';
    }
    return out;
  }
};

}  // namespace brenvale::test

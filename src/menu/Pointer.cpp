// The window's controls as the pointer finds them, and the plain events of a
// window layer turned into the handlers of the highlight and of activation.
//
// The rules are those of the system the window was made for:
// - a point belongs to the topmost visible control that holds it, and the
//   window cuts its controls off at its edges (the hotspots of the 400 x 350
//   picture lie outside it and take nothing);
// - a left press captures every pointer event for the control it fell on,
//   whatever that is, until the left release; the other buttons capture nothing;
// - a release over a hotspot opens the site, but a left release only after a
//   left press on a hotspot (and then wherever it is): so neither a drag from
//   the background onto a hotspot nor a right press taken off it opens anything;
// - a box ends the capture, and so does taking its label off the window;
// - a button at another place than the last move's is first a move there.
#include <string>
#include <utility>

#include "menu/Mains.h"

namespace brenvale {
namespace {

bool Holds(const geometry::Rect& r, int x, int y) {
  return x >= r.left && y >= r.top &&
         static_cast<long long>(x) < static_cast<long long>(r.left) + r.width &&
         static_cast<long long>(y) < static_cast<long long>(r.top) + r.height;
}

// Counts a box as open for as long as it is.
struct BoxOpen {
  explicit BoxOpen(int& count) : count_(count) { ++count_; }
  ~BoxOpen() { --count_; }
  BoxOpen(const BoxOpen&) = delete;
  BoxOpen& operator=(const BoxOpen&) = delete;
  int& count_;
};

}  // namespace

template <typename Visit>
void TMainForm::VisitControls(Visit&& visit) const {
  using K = Control::Kind;
  namespace g = geometry;
  visit(
      Control{K::Picture, {0, 0, surface_.ClientWidth(), surface_.ClientHeight()}, true, 0, false});
  visit(Control{K::Hotspot, g::kShape1, true, 0, true});
  visit(Control{K::Hotspot, g::kShape2, true, 0, true});
  visit(Control{K::Description, g::kDescription, panelVisible_, 0, false});
  visit(Control{K::Line, g::kVertLine, panelVisible_, 0, false});
  visit(Control{K::Line, horzLine_, panelVisible_, 0, false});
  for (const EntryLabel& l : labels_) {
    visit(
        Control{K::EntryLabel, {l.Left, l.Top, l.Width, l.Height}, true, l.Id, l.Tag != kNoAction});
  }
}

std::vector<Control> TMainForm::Controls() const {
  std::vector<Control> out;
  out.reserve(6 + labels_.size());
  VisitControls([&out](const Control& c) { out.push_back(c); });
  return out;
}

std::optional<Control> TMainForm::ControlAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= surface_.ClientWidth() || y >= surface_.ClientHeight()) {
    return std::nullopt;
  }
  // The last one in creation order is the topmost.
  std::optional<Control> top;
  VisitControls([&](const Control& c) {
    if (c.visible && Holds(c.rect, x, y)) top = c;
  });
  return top;
}

std::optional<Control> TMainForm::Receiver(int x, int y) const {
  return capture_ ? capture_ : ControlAt(x, y);
}

void TMainForm::EndCapture() {
  capture_.reset();
  surface_.ReleasePointer();
}

void TMainForm::CaptureLost() {
  capture_.reset();
}

void TMainForm::PointerMoved(int x, int y) {
  Dispatch([this, x, y] { MoveTo(x, y); });
}

void TMainForm::MoveTo(int x, int y) {
  lastMove_ = std::make_pair(x, y);
  const std::optional<Control> to = Receiver(x, y);
  if (!to) return;
  if (to->kind == Control::Kind::EntryLabel) {
    laItemMouseMove(to->label);
  } else if (to->kind == Control::Kind::Picture) {
    imBackMouseMove();
  }
}

void TMainForm::MoveToIfElsewhere(int x, int y) {
  // Run as a handler of its own, before the button's: so the move handlers
  // have run, as they have on Windows, when the button's handler starts.
  Dispatch([this, x, y] {
    if (lastMove_ != std::make_pair(x, y)) MoveTo(x, y);
  });
}

void TMainForm::ButtonDown(PointerButton button, int x, int y) {
  MoveToIfElsewhere(x, y);
  Dispatch([this, button, x, y] {
    if (button == PointerButton::Left && !capture_) {
      capture_ = ControlAt(x, y);
      if (capture_) surface_.CapturePointer();
    }
    const std::optional<Control> to = Receiver(x, y);
    // Whichever button, and whichever label: activation acts on the highlight.
    if (to && to->kind == Control::Kind::EntryLabel) laItemMouseDown();
  });
}

void TMainForm::ButtonUp(PointerButton button, int x, int y) {
  MoveToIfElsewhere(x, y);
  Dispatch([this, button, x, y] {
    const std::optional<Control> to =
        button == PointerButton::Left ? std::exchange(capture_, std::nullopt) : Receiver(x, y);
    if (button == PointerButton::Left) surface_.ReleasePointer();
    if (to && to->kind == Control::Kind::Hotspot) Shape1MouseUp();
  });
}

void TMainForm::KeyDown(int key, TShiftState shift) {
  Dispatch([this, key, shift] { FormKeyDown(key, shift); });
}

PointerShape TMainForm::ShapeAt(int x, int y) const {
  const std::optional<Control> at = Receiver(x, y);
  return at && at->hand ? PointerShape::Hand : PointerShape::Arrow;
}

void TMainForm::CloseWindow() {
  // Nothing reaches the logic after this, whatever the window still sends.
  closed_ = true;
  surface_.Close();
}

void TMainForm::ShowErrorBox(const std::string& text) {
  EndCapture();
  const BoxOpen open(boxesOpen_);
  surface_.ShowErrorBox({BoxWord(box_words::kCaption), text, BoxWord(box_words::kButton)});
}

void TMainForm::ShowAppErrorBox(const std::string& text) {
  EndCapture();
  const BoxOpen open(boxesOpen_);
  surface_.ShowAppErrorBox(text, BoxWord(box_words::kButton));
}

}  // namespace brenvale

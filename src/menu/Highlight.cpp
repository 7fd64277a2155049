// The highlight: one underlined entry label at most, the description panel
// beside it, and the keys and pointer moves that move it.
//
// Kept true between handlers: the highlighted label is a live label with a
// non-zero Tag; only it carries fsUnderline; the panel shows exactly when it
// refers to an item with a non-empty Description.
#include "menu/Mains.h"
#include "menu/Geometry.h"

namespace brenvale {

int TMainForm::LabelIndexOf(LabelId id) const {
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    if (labels_[i].Id == id) return static_cast<int>(i);
  }
  return -1;
}

int TMainForm::NavigationPosition(int labelIndex) const {
  for (std::size_t i = 0; i < navigation_.size(); ++i) {
    if (navigation_[i] == labelIndex) return static_cast<int>(i);
  }
  return -1;
}

void TMainForm::ClearHighlight() {
  if (highlighted_ < 0) return;
  EntryLabel& label = labels_[static_cast<std::size_t>(highlighted_)];
  SetStyle(label, label.Style & ~fsUnderline);
  highlighted_ = -1;
  panelVisible_ = false;
  surface_.SetPanelVisible(false);
}

void TMainForm::HighlightLabel(int index) {
  if (index == highlighted_) return;
  EntryLabel& label = labels_[static_cast<std::size_t>(index)];
  if (label.Tag == kNoAction) return;
  highlighted_ = index;
  SetStyle(label, label.Style | fsUnderline);
  if (label.Tag < kFirstItemTag) return;

  const TSetupItem& item = RecordOf(label.Tag);
  if (item.Description.empty()) return;
  surface_.SetDescription(item.Description);

  const geometry::Rect line =
      geometry::Connector({label.Left, label.Top, label.Width, label.Height});
  horzLine_ = line;
  surface_.PlaceHorzLine(line.left, line.top, line.width);
  panelVisible_ = true;
  surface_.SetPanelVisible(true);
}

void TMainForm::SelectIndex(int i) {
  const int n = static_cast<int>(navigation_.size());
  if (n == 0) return;  // a load always leaves at least one entry; stay safe regardless
  if (i < 0) {
    i = n - 1;
  } else if (i >= n) {
    i = 0;
  }
  const int label = navigation_[static_cast<std::size_t>(i)];
  if (label != highlighted_) ClearHighlight();
  HighlightLabel(label);
}

void TMainForm::SelectNext() {
  SelectIndex(highlighted_ >= 0 ? NavigationPosition(highlighted_) + 1 : 0);
}

void TMainForm::SelectPrevious() {
  // With nothing highlighted this starts at the first entry, not the last.
  SelectIndex(highlighted_ >= 0 ? NavigationPosition(highlighted_) - 1 : 0);
}

void TMainForm::FormKeyDown(int Key, TShiftState Shift) {
  switch (Key) {
    case vkTab:
      // Only Shift alone goes back; Ctrl+Tab and Ctrl+Shift+Tab go forward.
      if ((Shift & ssShift) && !(Shift & ssCtrl)) {
        SelectPrevious();
      } else {
        SelectNext();
      }
      break;
    case vkDown:
      SelectNext();
      break;
    case vkUp:
      SelectPrevious();
      break;
    case vkReturn:
    case vkSpace:
      laItemMouseDown();
      break;
    case vkEscape:
      CloseWindow();
      break;
    default:
      break;
  }
}

void TMainForm::imBackMouseMove() {
  ClearHighlight();
}

void TMainForm::laItemMouseMove(LabelId sender) {
  const int index = LabelIndexOf(sender);
  if (index < 0) return;  // a label already taken off the window by a load
  if (index != highlighted_) ClearHighlight();
  HighlightLabel(index);
}

}  // namespace brenvale

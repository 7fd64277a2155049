// Menu layout: the entry labels of the plain and the titled layout, the
// language column, and the teardown before each load. The places are drawn in
// menu/Geometry.h.
#include <algorithm>
#include <climits>

#include "menu/Mains.h"
#include "menu/Geometry.h"

namespace brenvale {
namespace {

namespace g = geometry;

// Positions come from unbounded counts; keep them representable.
int Clamp(long long v) {
  return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2));
}

std::intptr_t TagOf(const ItemListEntry& e) {
  return reinterpret_cast<std::intptr_t>(e.Item.get());
}

}  // namespace

EntryLabel& TMainForm::CreateEntryLabel(const std::string& caption, int left, int top,
                                        std::intptr_t tag, int size, TFontStyles style,
                                        EntryLabel::Role role, int index) {
  if (left == -1) {
    // -1 asks for centring on the canvas font of the moment; / truncates toward zero.
    left = (surface_.ClientWidth() - surface_.CanvasTextWidth(caption, canvasPoints_)) / 2;
  }
  EntryLabel label;
  label.Id = surface_.CreateLabel({caption, left, top, size, style});
  label.Caption = caption;
  label.Left = left;
  label.Top = top;
  label.Size = size;
  label.Style = style;
  const TSize measured = surface_.LabelSize(label.Id);
  label.Width = measured.Width;
  label.Height = measured.Height;
  label.Tag = tag;
  label.Kind = role;
  label.Index = index;
  labels_.push_back(std::move(label));
  if (tag != kNoAction) navigation_.push_back(static_cast<int>(labels_.size() - 1));
  return labels_.back();
}

void TMainForm::TearDownLabels() {
  // A load may run from a label's own press: a capture that the label holds
  // ends with it, and nothing refers to the label once it is gone.
  if (capture_ && capture_->kind == Control::Kind::EntryLabel) EndCapture();
  // Newest first, as the window destroys its owned components.
  for (auto it = labels_.rbegin(); it != labels_.rend(); ++it) surface_.DestroyLabel(it->Id);
  labels_.clear();
}

void TMainForm::SetStyle(EntryLabel& label, TFontStyles style) {
  label.Style = style;
  surface_.SetLabelStyle(label.Id, style);
  const TSize size = surface_.LabelSize(label.Id);
  label.Width = size.Width;
  label.Height = size.Height;
}

void TMainForm::LayOutPlain(const IniFile& setup) {
  long long i = 0;
  for (const ItemListEntry& e : itemList_) {
    CreateEntryLabel(e.Caption, g::kPlainLeft, Clamp(g::kPlainTop + g::kPlainStep * i), TagOf(e),
                     g::kPlainItemPoints, 0, EntryLabel::Role::Item, static_cast<int>(i));
    ++i;
  }
  CreateEntryLabel(Translate(setup, "Exit"), g::kPlainLeft, Clamp(g::kPlainTop + g::kPlainStep * i),
                   kCloseWindow, g::kExitPoints, fsBold, EntryLabel::Role::Exit, 0);
}

void TMainForm::LayOutTitled(const std::string& title) {
  CreateEntryLabel(title, g::kTitleLeft, g::kTitleTop, kNoAction, g::kTitlePoints, 0,
                   EntryLabel::Role::Title, 0);
  long long i = 0;
  for (const ItemListEntry& e : itemList_) {
    CreateEntryLabel(e.Caption, g::kTitledLeft, Clamp(g::kTitledTop + g::kTitledStep * i), TagOf(e),
                     g::kTitledItemPoints, fsBold, EntryLabel::Role::Item, static_cast<int>(i));
    ++i;
  }
}

void TMainForm::AddLanguages(const IniFile& setup) {
  // Every measurement from here on is made in the language labels' own font.
  canvasPoints_ = g::kLanguagePoints;
  const SectionValues languages = setup.ReadSectionValues("Languages");
  const int width = surface_.ClientWidth();
  long long i = 0;
  for (const auto& line : languages) {
    const std::string& name = line.first;
    // ReadSectionValues found the value by name: two names that differ only in
    // letter case both carry the first one's value.
    itemList_.push_back(
        {std::string(), std::make_unique<TSetupItem>(TSetupItem{"#" + line.second, ""})});
    const long long left = static_cast<long long>(width) -
                           surface_.CanvasTextWidth(name, canvasPoints_) - g::kLanguageRightGap;
    CreateEntryLabel(name, Clamp(left), Clamp(g::kLanguageTop + g::kLanguageStep * i),
                     TagOf(itemList_.back()), g::kLanguagePoints, 0, EntryLabel::Role::Language,
                     static_cast<int>(i));
    ++i;
  }
}

}  // namespace brenvale

// Activation: what the highlighted entry does when a button is pressed on any
// entry label, or Enter or Space is pressed.
#include <string>

#include "menu/Mains.h"
#include "menu/Link.h"

namespace brenvale {

void TMainForm::laItemMouseDown() {
  ActivateHighlighted();
}

void TMainForm::ActivateHighlighted() {
  if (highlighted_ < 0) return;
  const std::intptr_t tag = labels_[static_cast<std::size_t>(highlighted_)].Tag;
  if (tag == kNoAction) return;
  if (tag == kCloseWindow) {
    CloseWindow();
    return;
  }
  if (tag < kFirstItemTag) return;

  // A load releases the record and destroys the label: take what the link
  // means out of it first.
  const LinkMeaning meaning = MeaningOf(RecordOf(tag).Link, programFolder_);
  switch (meaning.kind) {
    case LinkMeaning::Kind::Empty:
      throw ERangeError();
    case LinkMeaning::Kind::SubMenu:
      LoadMenu(meaning.name);
      break;
    case LinkMeaning::Kind::SetupFile:
      SetSetupFile(meaning.name);
      LoadMenu(menuName_);
      break;
    case LinkMeaning::Kind::Shell:
      OpenShellTarget(meaning.target);
      break;
  }
}

const TSetupItem& TMainForm::RecordOf(std::intptr_t tag) {
  // The action code of an item or language entry is its record's address.
  return *reinterpret_cast<const TSetupItem*>(tag);
}

void TMainForm::OpenShellTarget(const std::string& target) {
  const int result = shell_.Open(target, programFolder_);
  if (result > kLastShellError) return;
  const std::string handed = shell_.AsHanded(target, programFolder_);
  // The folder is the file system's text and the link the setup file's: each
  // is made display text on its own, so one cannot garble the other.
  const std::size_t folder =
      handed.compare(0, programFolder_.size(), programFolder_) == 0 ? programFolder_.size() : 0;
  const std::string shown = surface_.DisplayText(std::string_view(handed).substr(0, folder)) +
                            surface_.DisplayText(std::string_view(handed).substr(folder));
  ShowErrorBox(ShellErrorText(result, shown, [this](const char* word) { return BoxWord(word); }));
}

void TMainForm::Shape1MouseUp() {
  // The hotspots open the maker's site; a failure shows nothing.
  shell_.Open(webSite_, std::string());
}

}  // namespace brenvale

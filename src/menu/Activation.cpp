// Activation: what the highlighted entry does when a button is pressed on any
// entry label, or Enter or Space is pressed.
#include <string>

#include "Mains.h"

namespace brenvale {

void TMainForm::laItemMouseDown() {
  ActivateHighlighted();
}

void TMainForm::ActivateHighlighted() {
  if (highlighted_ < 0) return;
  const std::intptr_t tag = labels_[static_cast<std::size_t>(highlighted_)].Tag;
  if (tag == kNoAction) return;
  if (tag == kCloseWindow) {
    surface_.Close();
    return;
  }
  if (tag < kFirstItemTag) return;

  // A load releases the record and destroys the label: copy the link out first.
  const std::string link = reinterpret_cast<const TSetupItem*>(tag)->Link;
  if (link.empty()) throw ERangeError();

  if (link[0] == '{') {
    // Without its first and last character, whatever the last one is.
    LoadMenu(link.size() > 2 ? link.substr(1, link.size() - 2) : std::string());
  } else if (link[0] == '#') {
    SetSetupFile(link.substr(1, 255));
    LoadMenu(menuName_);
  } else {
    OpenShellLink(link);
  }
}

void TMainForm::OpenShellLink(const std::string& link) {
  // A link holding ':' (a drive letter, a URL scheme) goes out unchanged; any
  // other is put behind the program folder.
  const bool asIs = link.find(':') != std::string::npos;
  const std::string target = asIs ? link : programFolder_ + link;
  const int result = shell_.Open(target, programFolder_);
  if (result > kLastShellError) return;
  if (result == kFileNotFound || result == kPathNotFound) {
    surface_.ShowErrorBox("Unable to find file:\r" + target);
  } else if (result == kBadFormat) {
    surface_.ShowErrorBox("File is corrupt:\r" + target);
  } else {
    surface_.ShowErrorBox("An error " + std::to_string(result) + " occured while executing \r" +
                          target);
  }
}

void TMainForm::Shape1MouseUp() {
  // The hotspots open the maker's site; a failure shows nothing.
  shell_.Open(webSite_, std::string());
}

}  // namespace brenvale

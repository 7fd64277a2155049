// TMainForm: construction, start-up and the event handlers' entry points.
// The operations behind them live in src/menu/, one file per concern.
#include "menu/Mains.h"

#include <utility>

namespace brenvale {

std::string AppErrorText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

TMainForm::TMainForm(FormSurface& surface, Shell& shell, SetupSource& setupFiles,
                     std::string programFolder, std::string webSite, std::string platformLinkKey)
    : surface_(surface),
      shell_(shell),
      setupFiles_(setupFiles),
      programFolder_(std::move(programFolder)),
      webSite_(std::move(webSite)),
      platformLinkKey_(std::move(platformLinkKey)) {}

void TMainForm::Start() {
  Dispatch([this] { FormCreate(); });
}

void TMainForm::FormCreate() {
  itemList_.clear();
  navigation_.clear();
  setupFileName_ = "setup.ini";
  LoadMenu("MainMenu");
}

const EntryLabel* TMainForm::Highlighted() const {
  return highlighted_ < 0 ? nullptr : &labels_[static_cast<std::size_t>(highlighted_)];
}

const TSetupItem* TMainForm::ItemOf(const EntryLabel& label) const {
  std::size_t at = static_cast<std::size_t>(label.Index);
  if (label.Kind == EntryLabel::Role::Language) {
    at += menuItems_;
  } else if (label.Kind != EntryLabel::Role::Item) {
    return nullptr;
  }
  return at < itemList_.size() ? itemList_[at].Item.get() : nullptr;
}

}  // namespace brenvale

// Menu loading: the setup file read once per load, its item sections turned
// into the item list, the language lines, and the dictionary cache.
#include <string>
#include <utility>

#include "menu/Mains.h"
#include "menu/Link.h"
#include "menu/MenuShape.h"

namespace brenvale {
namespace {

const IniFile& NoFile() {
  static const IniFile kNoFile;
  return kNoFile;
}

}  // namespace

void TMainForm::LoadMenu(std::string menuName) {
  ClearHighlight();
  TearDownLabels();
  itemList_.clear();
  menuItems_ = 0;
  navigation_.clear();
  std::string title;
  // The name changes before anything is read, even when the menu is empty.
  menuName_ = std::move(menuName);

  // Read afresh at every load, so that edits show at the next one; a missing
  // file reads as one without sections.
  loaded_ = setupFiles_.Read(setupFileName_);
  const IniFile& setup = loaded_ ? *loaded_ : NoFile();

  SectionView section;  // reused: a large menu allocates no list per section
  std::string name = menuName_;
  for (unsigned long long n = 0;; ++n) {
    name.resize(menuName_.size());
    name += std::to_string(n);
    setup.ReadSection(name, section);
    const std::string_view caption = ValueOf(section, kCaptionKey);
    if (caption.empty()) break;  // the first section without a caption ends the menu
    // Language lines are not item sections: only these take the platform's key.
    auto item =
        std::make_unique<TSetupItem>(TSetupItem{std::string(ItemLink(section, platformLinkKey_)),
                                                std::string(ValueOf(section, "Description"))});
    if (title.empty()) title = ValueOf(section, kTitleKey);  // the first one: see TitleItem
    itemList_.push_back({std::string(caption), std::move(item)});
  }
  menuItems_ = itemList_.size();

  if (title.empty()) {
    LayOutPlain(setup);
  } else {
    LayOutTitled(title);
  }
  AddLanguages(setup);
  highlighted_ = -1;
}

std::string TMainForm::Translate(const IniFile& setup, const std::string& word) {
  if (!dictionaryCache_) {
    // Read once per setup file; an absent section is an empty cache that
    // counts as read until the next SetSetupFile.
    dictionaryCache_ = setup.ReadSectionValues("Dictionary");
    ++dictionaryReads_;
  }
  std::string text = ValueOf(*dictionaryCache_, word);
  return text.empty() ? word : text;
}

std::string TMainForm::BoxWord(const char* word) {
  return surface_.DisplayText(Translate(loaded_ ? *loaded_ : NoFile(), word));
}

void TMainForm::ShowMenu(const std::string& setupFileName, const std::string& menuName) {
  SetSetupFile(setupFileName);
  LoadMenu(menuName);
}

void TMainForm::SetSetupFile(const std::string& name) {
  setupFileName_ = name;
  dictionaryCache_.reset();
}

}  // namespace brenvale

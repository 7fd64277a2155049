// A TMainForm over a temporary program folder, a FakeSurface and a FakeShell,
// with helpers that drive it the way the window layer does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeSurface.h"
#include "Mains.h"
#include "TempFolder.h"

namespace brenvale::test {

class MenuFixture : public ::testing::Test {
 protected:
  void Start(const std::string& setupIni) {
    folder.Write("setup.ini", setupIni);
    Start();
  }
  void Start() {
    form = std::make_unique<TMainForm>(surface, shell, folder.path(), "https://example.org/");
    form->Dispatch([&] { form->FormCreate(); });
  }

  void Key(int key, TShiftState shift = 0) {
    form->Dispatch([&] { form->FormKeyDown(key, shift); });
  }
  void MoveOver(std::size_t labelIndex) {
    const LabelId id = form->Labels().at(labelIndex).Id;
    form->Dispatch([&] { form->laItemMouseMove(id); });
  }
  void MoveOverCaption(const std::string& caption) { MoveOver(IndexOf(caption)); }
  void MoveOverBackground() {
    form->Dispatch([&] { form->imBackMouseMove(); });
  }
  void Press() {
    form->Dispatch([&] { form->laItemMouseDown(); });
  }
  void Activate(const std::string& caption) {
    MoveOverCaption(caption);
    Press();
  }

  std::size_t IndexOf(const std::string& caption) const {
    const auto& labels = form->Labels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (labels[i].Caption == caption) return i;
    }
    ADD_FAILURE() << "no label " << caption;
    return 0;
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const EntryLabel& l : form->Labels()) out.push_back(l.Caption);
    return out;
  }
  std::vector<std::string> NavigationCaptions() const {
    std::vector<std::string> out;
    for (int i : form->Navigation()) out.push_back(form->Labels()[i].Caption);
    return out;
  }
  std::string HighlightedCaption() const {
    const EntryLabel* h = form->Highlighted();
    return h == nullptr ? std::string("<none>") : h->Caption;
  }
  const TSetupItem& ItemOf(const std::string& caption) const {
    return *reinterpret_cast<const TSetupItem*>(form->Labels()[IndexOf(caption)].Tag);
  }

  TempFolder folder;
  FakeSurface surface;
  FakeShell shell;
  std::unique_ptr<TMainForm> form;
};

// "[Prefix0]\nCaption=A\n..." for captions given in order.
inline std::string Items(const std::string& menu, const std::vector<std::string>& captions) {
  std::string out;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    out += "[" + menu + std::to_string(i) + "]\nCaption=" + captions[i] + "\n";
  }
  return out;
}

}  // namespace brenvale::test

// A TMainForm over setup files held in memory, a FakeSurface and a FakeShell,
// with helpers that drive it the way the window layer does (by value, as a
// handler that arrives while another runs is kept for later). DiskMenuFixture
// reads a temporary folder on the disk instead, for tests of the disk itself
// (POSIX only: the Windows build runs these tests with memory folders alone).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeSurface.h"
#include "menu/Mains.h"
#include "menu/SetupSource.h"
#ifndef _WIN32
#include "TempFolder.h"
#include "platform/posix/SetupFiles.h"
#endif

namespace brenvale::test {

class MenuFixture : public ::testing::Test {
 protected:
  void Start(const std::string& setupIni) {
    WriteSetupFile("setup.ini", setupIni);
    Start();
  }
  void Start() {
    form = std::make_unique<TMainForm>(surface, shell, *setupFiles, programFolder,
                                       "https://example.org/", platformLinkKey);
    form->Dispatch([f = form.get()] { f->FormCreate(); });
  }

  void Key(int key, TShiftState shift = 0) {
    form->Dispatch([f = form.get(), key, shift] { f->FormKeyDown(key, shift); });
  }
  void MoveOver(std::size_t labelIndex) {
    const LabelId id = form->Labels().at(labelIndex).Id;
    form->Dispatch([f = form.get(), id] { f->laItemMouseMove(id); });
  }
  void MoveOverCaption(const std::string& caption) { MoveOver(IndexOf(caption)); }
  void MoveOverBackground() {
    form->Dispatch([f = form.get()] { f->imBackMouseMove(); });
  }
  void Press() {
    form->Dispatch([f = form.get()] { f->laItemMouseDown(); });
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
    const TSetupItem* item = form->ItemOf(form->Labels()[IndexOf(caption)]);
    if (item == nullptr) throw std::logic_error("no record behind " + caption);
    return *item;
  }

  virtual void WriteSetupFile(const std::string& name, const std::string& bytes) {
    folder.Write(name, bytes);
  }

  MemoryFolder folder;
  std::string programFolder = "/media/disc/";
  std::string platformLinkKey;  // empty: the Windows launcher's reading
  SetupSource* setupFiles = &folder;
  FakeSurface surface;
  FakeShell shell;
  std::unique_ptr<TMainForm> form;
};

#ifndef _WIN32
class DiskMenuFixture : public MenuFixture {
 protected:
  DiskMenuFixture() {
    programFolder = disk.path();
    setupFiles = &diskFiles;
  }
  void WriteSetupFile(const std::string& name, const std::string& bytes) override {
    disk.Write(name, bytes);
  }

  TempFolder disk;
  DiskSetupSource diskFiles{disk.path()};
};
#endif

// "[Prefix0]\nCaption=A\n..." for captions given in order.
inline std::string Items(const std::string& menu, const std::vector<std::string>& captions) {
  std::string out;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    out += "[" + menu + std::to_string(i) + "]\nCaption=" + captions[i] + "\n";
  }
  return out;
}

}  // namespace brenvale::test

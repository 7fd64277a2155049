// Fuzz target: a whole session. The input holds two setup files and a
// sequence of user actions, separated by "\n%%\n":
//
//   setup.ini bytes  \n%%\n  other.ini bytes  \n%%\n  actions
//
// The files are handed to TMainForm from memory, so a session touches no
// disk; then every action byte drives a key, a pointer move, a press or a
// hotspot, and the highlight's invariants are checked after each one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FakeSurface.h"
#include "Mains.h"
#include "menu/SetupSource.h"

namespace brenvale::fuzz {
namespace {

std::string_view NextPart(std::string_view& rest) {
  static constexpr std::string_view kMark = "\n%%\n";
  const std::size_t at = rest.find(kMark);
  std::string_view part = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + kMark.size());
  return part;
}

void CheckInvariants(const TMainForm& form, const test::FakeSurface& surface) {
  const EntryLabel* h = form.Highlighted();
  for (const EntryLabel& l : form.Labels()) {
    const test::FakeLabel& fake = surface.labels.at(l.Id);
    if (!fake.alive) __builtin_trap();
    if (((fake.style & fsUnderline) != 0) != (&l == h)) __builtin_trap();
  }
  // Every label's role agrees with its action code, and the record the model
  // names for it is the one the action code refers to.
  for (const EntryLabel& l : form.Labels()) {
    const TSetupItem* item = form.ItemOf(l);
    switch (l.Kind) {
      case EntryLabel::Role::Title:
        if (l.Tag != kNoAction || item != nullptr) __builtin_trap();
        break;
      case EntryLabel::Role::Exit:
        if (l.Tag != kCloseWindow || item != nullptr) __builtin_trap();
        break;
      case EntryLabel::Role::Item:
      case EntryLabel::Role::Language:
        if (item == nullptr || reinterpret_cast<std::intptr_t>(item) != l.Tag) __builtin_trap();
        break;
    }
  }
  bool panel = false;
  if (h != nullptr) {
    if (h->Tag == kNoAction) __builtin_trap();
    const TSetupItem* item = form.ItemOf(*h);
    panel = item != nullptr && !item->Description.empty();
  }
  if (panel != surface.panelVisible) __builtin_trap();
  if (form.Navigation().empty()) __builtin_trap();
  // Only the empty link's range error may reach the application error box.
  for (const std::string& box : surface.appErrorBoxes) {
    if (box != "Range check error.") __builtin_trap();
  }
}

}  // namespace

int FuzzSession(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  MemoryFolder folder;
  folder.Write("setup.ini", NextPart(rest));
  folder.Write("other.ini", NextPart(rest));
  const std::string_view actions = rest.substr(0, 4096);

  test::FakeSurface surface;
  test::FakeShell shell;
  TMainForm form(surface, shell, folder, "/media/disc/", "https://example.org/");
  form.Dispatch([&] { form.FormCreate(); });
  CheckInvariants(form, surface);

  static constexpr int kKeys[] = {vkTab, vkUp, vkDown, vkReturn, vkSpace, vkEscape, 37, 65};
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const auto op = static_cast<unsigned char>(actions[i]);
    const auto arg = static_cast<unsigned char>(i + 1 < actions.size() ? actions[i + 1] : 0);
    // Alternate shell results so that error boxes are reached as well.
    shell.result = (shell.opened.size() % 3 == 1) ? 2 : (shell.opened.size() % 3 == 2 ? 0 : 42);
    switch (op % 6) {
      case 0:
      case 1: {
        int key = kKeys[arg % 8];
        const TShiftState shift = (arg >> 3) & (ssShift | ssAlt | ssCtrl);
        form.Dispatch([&] { form.FormKeyDown(key, shift); });
        ++i;
        break;
      }
      case 2:
        if (!form.Labels().empty()) {
          const LabelId id = form.Labels()[arg % form.Labels().size()].Id;
          form.Dispatch([&] { form.laItemMouseMove(id); });
        }
        ++i;
        break;
      case 3:
        form.Dispatch([&] { form.imBackMouseMove(); });
        break;
      case 4:
        form.Dispatch([&] { form.laItemMouseDown(); });
        break;
      default:
        form.Dispatch([&] { form.Shape1MouseUp(); });
        break;
    }
    CheckInvariants(form, surface);
  }
  return 0;
}

}  // namespace brenvale::fuzz

#ifdef BRENVALE_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brenvale::fuzz::FuzzSession(data, size);
  return 0;
}
#endif

// Fuzz target: a whole session. The input holds two setup files and a
// sequence of user actions, separated by "\n%%\n":
//
//   setup.ini bytes  \n%%\n  other.ini bytes  \n%%\n  actions
//
// The files are loaded by TMainForm from a temporary program folder; then
// every action byte drives a key, a pointer move, a press or a hotspot, and
// the highlight's invariants are checked after each one. Panel changes report
// a move over the pointer's last label at once, as the toolkit does.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "FakeSurface.h"
#include "Mains.h"

namespace brenvale::fuzz {
namespace {

// The program folder of every session, removed when the process ends.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    char tmpl[] = "/tmp/brenvale-fuzz-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) __builtin_trap();
    path = std::string(tmpl) + "/";
  }
  ~ScratchFolder() {
    unlink((path + "setup.ini").c_str());
    unlink((path + "other.ini").c_str());
    rmdir(path.c_str());
  }
};

const std::string& Folder() {
  static const ScratchFolder folder;
  return folder.path;
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream(Folder() + name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
  bool panel = false;
  if (h != nullptr) {
    if (h->Tag == kNoAction) __builtin_trap();
    panel = h->Tag >= kFirstItemTag &&
            !reinterpret_cast<const TSetupItem*>(h->Tag)->Description.empty();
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
  WriteFile("setup.ini", NextPart(rest));
  WriteFile("other.ini", NextPart(rest));
  const std::string_view actions = rest.substr(0, 4096);

  test::FakeSurface surface;
  test::FakeShell shell;
  TMainForm form(surface, shell, Folder(), "https://example.org/");
  form.Dispatch([&] { form.FormCreate(); });
  CheckInvariants(form, surface);
  surface.reenter = &form;  // moves arrive from inside handlers, as the toolkit sends them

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
          surface.pointerOver = id;
          form.Dispatch([&] { form.laItemMouseMove(id); });
        }
        ++i;
        break;
      case 3:
        surface.pointerOver = 0;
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

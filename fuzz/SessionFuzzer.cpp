// Fuzz target: a whole session. The input holds two setup files and a
// sequence of user actions, separated by "\n%%\n":
//
//   setup.ini bytes  \n%%\n  other.ini bytes  \n%%\n  actions
//
// The files are handed to TMainForm from memory, so a session touches no
// disk; then every action byte drives a key, a pointer move, a press or a
// hotspot, and the highlight's invariants are checked after each one. Panel
// changes report a move over the pointer's last label at once, as the toolkit
// does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <vector>

#include "menu/Mains.h"
#include "PointerMoveDuringPanelChange.h"
#include "menu/NullSurface.h"
#include "menu/SetupSource.h"

// The harness's own branches are no news about the menu logic: leave them out
// of the coverage that steers the fuzzer, which then runs faster too.
#if defined(__clang__)
#define HARNESS __attribute__((no_sanitize("coverage")))
#else
#define HARNESS
#endif

namespace brenvale::fuzz {
namespace {

// The window as the invariants need it, and no more: which labels live, their
// styles, the panel, and the application error box. Labels are numbered from
// 1, so plain vectors hold them.
class SessionSurface : public NullSurface {
 public:
  SessionSurface() : NullSurface(6, {100, 24}) {}
  HARNESS LabelId CreateLabel(const LabelSpec& spec) override {
    const LabelId id = NullSurface::CreateLabel(spec);
    if (static_cast<std::size_t>(id) != alive.size()) __builtin_trap();  // numbered 1, 2, 3, ...
    alive.push_back(1);
    style.push_back(spec.style);
    return id;
  }
  HARNESS void DestroyLabel(LabelId id) override { alive.at(static_cast<std::size_t>(id)) = 0; }
  HARNESS void SetLabelStyle(LabelId id, TFontStyles s) override {
    if (!alive.at(static_cast<std::size_t>(id))) __builtin_trap();  // a destroyed label
    style[static_cast<std::size_t>(id)] = s;
  }
  HARNESS void SetPanelVisible(bool visible) override {
    if (reenter != nullptr && visible != panelVisible) {
      test::PointerMoveDuringPanelChange(*reenter, pointerOver);
    }
    panelVisible = visible;
  }
  // Only the empty link's range error may reach the application error box,
  // in the words of the menu's dictionary.
  HARNESS void ShowAppErrorBox(const std::string& text, const std::string& button) override {
    if (form == nullptr || text != AppErrorText(form->BoxWord(box_words::kRangeError)) ||
        button != form->BoxWord(box_words::kButton)) {
      __builtin_trap();
    }
  }

  HARNESS void CapturePointer() override { captured = true; }
  HARNESS void ReleasePointer() override { captured = false; }
  HARNESS void Close() override { closed = true; }

  std::vector<unsigned char> alive{0};  // index 0 is no label; 1 while on the window
  std::vector<TFontStyles> style{0};
  bool panelVisible = false;
  bool captured = false;  // the system's capture, as the menu logic asked for it
  bool closed = false;
  TMainForm* reenter = nullptr;  // set: panel changes deliver a move over `pointerOver`
  TMainForm* form = nullptr;     // the session's
  LabelId pointerOver = 0;       // 0: the background
};

// Answers success, "not found" and an other error in turn, so that every
// error box is reached.
class SessionShell : public Shell {
 public:
  HARNESS int Open(const std::string&, const std::string&) override {
    static constexpr int kResults[] = {kOpenOk, kFileNotFound, 0};
    return kResults[opened++ % 3];
  }
  unsigned opened = 0;
};

HARNESS std::string_view NextPart(std::string_view& rest) {
  static constexpr std::string_view kMark = "\n%%\n";
  const std::size_t at = rest.find(kMark);
  std::string_view part = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + kMark.size());
  return part;
}

HARNESS void CheckInvariants(const TMainForm& form, const SessionSurface& surface) {
  const EntryLabel* h = form.Highlighted();
  for (const EntryLabel& l : form.Labels()) {
    const auto id = static_cast<std::size_t>(l.Id);
    if (id >= surface.alive.size() || surface.alive[id] == 0) __builtin_trap();
    if (((surface.style[id] & fsUnderline) != 0) != (&l == h)) __builtin_trap();
  }
  bool panel = false;
  if (h != nullptr) {
    if (h->Tag == kNoAction) __builtin_trap();
    const TSetupItem* item = form.ItemOf(*h);
    panel = item != nullptr && !item->Description.empty();
  }
  if (panel != surface.panelVisible) __builtin_trap();
  if (form.Navigation().empty()) __builtin_trap();
}

// Every label's role agrees with its action code, and the record the model
// names for it is the one the action code refers to. Labels change only when
// a load makes new ones, so this runs after those.
HARNESS void CheckRoles(const TMainForm& form) {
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
}

}  // namespace

int FuzzSession(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  MemoryFolder folder;
  folder.Write("setup.ini", NextPart(rest));
  folder.Write("other.ini", NextPart(rest));
  const std::string_view actions = rest.substr(0, 4096);

  SessionSurface surface;
  SessionShell shell;
  std::unique_ptr<TMainForm> session;
  std::size_t labelsMade = 0;
  // A closed window ends the program; the rest of the actions go to a new one.
  auto startOne = [&] {
    // A new window: its panel hidden, nothing captured.
    surface.reenter = nullptr;
    surface.closed = false;
    surface.panelVisible = false;
    surface.captured = false;
    session =
        std::make_unique<TMainForm>(surface, shell, folder, "/media/disc/", "https://example.org/");
    surface.form = session.get();
    session->Start();
    CheckInvariants(*session, surface);
    CheckRoles(*session);
    labelsMade = surface.alive.size();
    surface.reenter =
        session.get();  // moves arrive from inside handlers, as the toolkit sends them
  };
  startOne();

  static constexpr int kKeys[] = {vkTab, vkUp, vkDown, vkReturn, vkSpace, vkEscape, 37, 65};
  static constexpr PointerButton kButtons[] = {PointerButton::Left, PointerButton::Middle,
                                               PointerButton::Right};
  for (std::size_t i = 0; i < actions.size(); ++i) {
    TMainForm& form = *session;
    const auto op = static_cast<unsigned char>(actions[i]);
    const auto arg = static_cast<unsigned char>(i + 1 < actions.size() ? actions[i + 1] : 0);
    // Plain events at a place of the picture and past its edges: 4 pixels a step.
    const int x = (arg & 0x0f) * 40 - 20 + static_cast<int>(op >> 5);
    const int y = (arg >> 4) * 30 - 20 + static_cast<int>(op >> 5);
    switch (op % 9) {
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
      case 5:
        form.Dispatch([&] { form.Shape1MouseUp(); });
        break;
      case 6:
        form.PointerMoved(x, y);
        ++i;
        break;
      case 7:
        form.ButtonDown(kButtons[op / 9 % 3], x, y);
        ++i;
        break;
      default: {
        const PointerButton b = kButtons[op / 9 % 3];
        form.ButtonUp(b, x, y);
        if (b == PointerButton::Left && surface.captured) __builtin_trap();  // a capture left over
        ++i;
        break;
      }
    }
    if (surface.closed) {
      startOne();
      continue;
    }
    CheckInvariants(form, surface);
    if (surface.alive.size() != labelsMade) {
      labelsMade = surface.alive.size();
      CheckRoles(form);
    }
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

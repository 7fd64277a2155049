// The menu window's logic: loading a menu from the setup file, laying out its
// entry labels, the highlight and keyboard navigation, activation, and which
// control of the window a pointer event belongs to. It reaches setup files
// only through SetupSource, the screen through FormSurface and the desktop
// through Shell; a window layer hands it plain events and paints what it says.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "menu/Boxes.h"
#include "menu/FormSurface.h"
#include "menu/Geometry.h"
#include "menu/IniFile.h"
#include "menu/SetupSource.h"
#include "menu/Shell.h"

namespace brenvale {

// The record behind one menu item or language entry.
struct TSetupItem {
  const std::string Link;
  const std::string Description;
};

// Action codes kept in an entry label's Tag; any other value is the address
// of the label's TSetupItem, which is never below 10.
inline constexpr std::intptr_t kNoAction = 0;
inline constexpr std::intptr_t kCloseWindow = 2;
inline constexpr std::intptr_t kFirstItemTag = 10;

// The error an empty link raises; the event dispatcher shows it.
class ERangeError : public std::runtime_error {
 public:
  ERangeError() : std::runtime_error(box_words::kRangeError) {}
};

// The application error box's rule: a full stop is appended to a message that
// is not empty and ends in a character coded above '.'.
std::string AppErrorText(const std::string& message);

// The logic's record of one entry label on the window.
struct EntryLabel {
  // What the label stands for; Index counts the menu's items or its language
  // lines from 0. Tools and tests ask this instead of reading the Tag.
  enum class Role { Title, Item, Exit, Language };

  LabelId Id = 0;
  std::string Caption;
  int Left = 0;
  int Top = 0;
  int Width = 0;  // as the window measured it, in its style of the moment
  int Height = 0;
  int Size = 0;
  TFontStyles Style = 0;
  std::intptr_t Tag = kNoAction;
  Role Kind = Role::Title;
  int Index = 0;
};

// One control of the window as the pointer finds it: the fixed controls in
// creation order, then the entry labels in theirs; the last one that is
// visible and holds a point is the one that point belongs to.
struct Control {
  enum class Kind { Picture, Hotspot, Description, Line, EntryLabel };
  Kind kind = Kind::Picture;
  geometry::Rect rect{0, 0, 0, 0};  // a width or height of 0 or less holds no point
  bool visible = true;
  LabelId label = 0;  // an entry label's
  bool hand = false;  // shows the hand pointer
};

// One entry of the item list: a menu item (caption and record) or a language
// entry (no caption held, only the record).
struct ItemListEntry {
  std::string Caption;
  std::unique_ptr<TSetupItem> Item;
};

class TMainForm {
 public:
  // `programFolder` ends in a separator; `webSite` is what the hotspots open.
  // `platformLinkKey`: the key an item section may hold in place of "Link" for
  // this platform's launcher (kLinuxLinkKey on Linux), empty where there is none.
  TMainForm(FormSurface& surface, Shell& shell, SetupSource& setupFiles, std::string programFolder,
            std::string webSite, std::string platformLinkKey = std::string());
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // What a window layer hands over, in pixels of the picture from its top
  // left corner, each run through Dispatch. A pointer event goes to the
  // control under the pointer, or to the one that a left press captured until
  // its release. Every move handed over is the pointer's own, entering the
  // window included: the moves that a toolkit or a system makes up when
  // windows change under a resting pointer are told apart by the layer, where
  // they are made, and never handed over. A button at another place than the
  // last move's first counts as a move there, as Windows sends one before it;
  // a button where the pointer rests acts on the highlight, wherever the keys
  // have moved it.
  void Start();  // FormCreate
  void PointerMoved(int x, int y);
  void ButtonDown(PointerButton button, int x, int y);
  void ButtonUp(PointerButton button, int x, int y);
  void KeyDown(int key, TShiftState shift);
  // The system took the pointer away (another window captured it).
  void CaptureLost();
  // The pointer's shape at a point, capture included.
  PointerShape ShapeAt(int x, int y) const;
  // Every control, with its place and visibility now.
  std::vector<Control> Controls() const;

  // Event handlers, called through Dispatch by the plain events above, and
  // by tools and tests directly.
  void FormCreate();
  void FormKeyDown(int Key, TShiftState Shift);
  void imBackMouseMove();
  void laItemMouseMove(LabelId sender);
  void laItemMouseDown();  // = ActivateHighlighted; arguments play no part
  void Shape1MouseUp();

  // Shows `menuName` from `setupFileName` the way a language link does
  // (SetSetupFile, then LoadMenu); authoring tools walk every menu with it.
  void ShowMenu(const std::string& setupFileName, const std::string& menuName);

  // Runs one event handler as the platform's dispatcher does: an error that
  // leaves the handler is shown in the application error box, and the
  // launcher carries on. One handler at a time, since the handlers'
  // invariants hold only between them: an event that arrives while one runs
  // (a system may deliver input from inside a call that waits) is kept and
  // run after it, in the order of arrival. So a handler may be kept for
  // later: it must hold what it needs by value. While a box is open the
  // window takes no input, and what arrives then is dropped; once the window
  // has been told to close, nothing more is run.
  template <typename Handler>
  void Dispatch(Handler&& handler) {
    if (closed_ || boxesOpen_ > 0) return;
    if (dispatching_) {
      pending_.emplace_back(std::forward<Handler>(handler));
      return;
    }
    RunHandler(handler);
    while (!pending_.empty() && !closed_) {
      const std::function<void()> next = std::move(pending_.front());
      pending_.pop_front();
      RunHandler(next);
    }
    pending_.clear();
  }

  // Read-only views for the window layer and for tests.
  const std::string& SetupFileName() const { return setupFileName_; }
  const std::string& MenuName() const { return menuName_; }
  const std::vector<ItemListEntry>& ItemList() const { return itemList_; }
  const std::vector<EntryLabel>& Labels() const { return labels_; }
  const std::vector<int>& Navigation() const { return navigation_; }  // indices into Labels()
  const EntryLabel* Highlighted() const;
  // The record behind an item or language label, from the item list; nullptr
  // for the title and the Exit entry.
  const TSetupItem* ItemOf(const EntryLabel& label) const;
  const std::string& ProgramFolder() const { return programFolder_; }
  const std::string& PlatformLinkKey() const { return platformLinkKey_; }
  int DictionaryReads() const { return dictionaryReads_; }
  // A handler ended for want of memory since the form was made.
  bool RanOutOfMemory() const { return ranOutOfMemory_; }
  // A word of the boxes (box_words) in the menu's language, as display text:
  // the dictionary of the setup file that the last load read.
  std::string BoxWord(const char* word);

 private:
  // Loading (setup file and item list).
  void LoadMenu(std::string menuName);
  void AddLanguages(const IniFile& setup);
  // `setup` is the file of the load under way: the dictionary cache, when it
  // has to be filled, comes from that same read.
  std::string Translate(const IniFile& setup, const std::string& word);
  void SetSetupFile(const std::string& name);

  template <typename Handler>
  void RunHandler(Handler& handler) {
    dispatching_ = true;
    try {
      handler();
    } catch (const ERangeError&) {
      ShowAppErrorBox(AppErrorText(BoxWord(box_words::kRangeError)));
    } catch (const std::bad_alloc& e) {
      // Shown like any error, and kept: a tool that reads the menu off the
      // form must not take what was left of it for the whole.
      ranOutOfMemory_ = true;
      ShowAppErrorBox(AppErrorText(e.what()));
    } catch (const std::exception& e) {
      ShowAppErrorBox(AppErrorText(e.what()));
    }
    dispatching_ = false;
  }

  // The window and its boxes: a box, being modal, ends any capture.
  void CloseWindow();
  void ShowErrorBox(const std::string& text);
  void ShowAppErrorBox(const std::string& text);

  // Pointer routing. Calls `visit` with every control, in creation order.
  template <typename Visit>
  void VisitControls(Visit&& visit) const;
  // The topmost visible control that holds a point inside the window.
  std::optional<Control> ControlAt(int x, int y) const;
  // The captured control where there is one, else the one under the pointer.
  std::optional<Control> Receiver(int x, int y) const;
  void EndCapture();
  // The move handlers' routing for a move to a point, and the same only
  // where the point is not the last move's.
  void MoveTo(int x, int y);
  void MoveToIfElsewhere(int x, int y);

  // Layout.
  EntryLabel& CreateEntryLabel(const std::string& caption, int left, int top, std::intptr_t tag,
                               int size, TFontStyles style, EntryLabel::Role role, int index);
  void TearDownLabels();
  void SetStyle(EntryLabel& label, TFontStyles style);
  void LayOutPlain(const IniFile& setup);
  void LayOutTitled(const std::string& title);

  // Highlight and navigation.
  void HighlightLabel(int index);
  void ClearHighlight();
  void SelectIndex(int i);
  void SelectNext();
  void SelectPrevious();
  int NavigationPosition(int labelIndex) const;
  int LabelIndexOf(LabelId id) const;

  // Activation.
  void ActivateHighlighted();
  void OpenShellTarget(const std::string& target);
  // The one place where an action code becomes the record it refers to.
  static const TSetupItem& RecordOf(std::intptr_t tag);

  FormSurface& surface_;
  Shell& shell_;
  SetupSource& setupFiles_;
  const std::string programFolder_;
  const std::string webSite_;
  const std::string platformLinkKey_;

  std::string setupFileName_;
  std::string menuName_;
  std::vector<ItemListEntry> itemList_;
  std::size_t menuItems_ = 0;  // item list entries before the languages
  std::optional<SectionValues> dictionaryCache_;
  // The file that the last load read (nullptr: none): the boxes' words come
  // from its dictionary, like the Exit entry's, where no load has needed it yet.
  std::shared_ptr<const IniFile> loaded_;
  int dictionaryReads_ = 0;

  std::vector<EntryLabel> labels_;  // creation order
  std::vector<int> navigation_;     // labels whose Tag is not 0, creation order
  int highlighted_ = -1;            // index into labels_, or -1
  int canvasPoints_ = 0;            // 0: the window's own font, until the language column
  bool panelVisible_ = false;
  geometry::Rect horzLine_ = geometry::kHorzLine;

  std::optional<Control> capture_;  // the control that a held left button belongs to
  std::optional<std::pair<int, int>> lastMove_;
  bool dispatching_ = false;                   // a handler runs
  bool ranOutOfMemory_ = false;                // see RanOutOfMemory()
  std::deque<std::function<void()>> pending_;  // what arrived meanwhile, in order
  int boxesOpen_ = 0;                          // a box is open: no input
  bool closed_ = false;                        // the window was told to close
};

}  // namespace brenvale

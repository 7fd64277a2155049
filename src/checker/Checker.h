// The authoring companion: reads a distribution folder the way the launcher
// does (the same reader, loading and layout, driven through TMainForm, and
// the opener's own plan for each shell target) and reports every problem at
// once. It writes nothing. Walk.cpp builds the model, Rules.cpp holds one
// function per kind of finding, Output.cpp writes text and JSON.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "menu/FormSurface.h"

namespace brenvale {

struct Finding {
  std::string file;  // relative to the folder
  int line = 0;      // 0: the file as a whole (no line of its own)
  std::string text;  // "[Section] Key: what is wrong"
  // Where the line lies: its section as the file writes it ("" for line 0,
  // or a line above every header), and when that is an item section of a
  // menu the walk reached, the menu and the item's number (-1 otherwise).
  std::string section, menu;
  int item = -1;
  // A note: worth knowing, but nothing fails for the people who get the
  // medium (the launcher copes); only warnings make the check fail.
  bool note = false;
};

struct LabelBox {
  int left = 0, top = 0, width = 0, height = 0;
};

// What one platform's launcher does with an item: the link it reads and where
// that leads.
struct PlatformLink {
  std::string key;  // the key the link comes from: "LinuxLink" or "Link"
  std::string link;
  std::string kind;    // "submenu", "language", "shell", "empty"
  std::string target;  // resolved: a menu name, a setup file or a path, relative to the folder
  // For a shell link, how it opens: "program", "terminal" (a shell script in
  // a terminal window), "document", "folder", "address" (all three handed to
  // the desktop's opener or shell), "nothing" (it names nothing that exists);
  // empty for other links.
  std::string opens;
};

struct ItemModel {
  std::string caption, link, description;  // link: the Link key, as Windows reads it
  std::string kind;                        // of `link`: "submenu", "language", "shell", "empty"
  std::string target;  // of `link`, resolved: a menu name, a setup file or a path
  LabelBox label;
  // The `linux` macro of GNU dialects rules out the plain names.
  PlatformLink onLinux, onWindows;  // onLinux: LinuxLink where it is not empty, else Link
};

struct LanguageModel {
  std::string name, link, target;
  LabelBox label;
};

struct CaptionedLabel {
  std::string caption;
  LabelBox label;
};

// The error boxes of a menu as they show, in its setup file's language
// (display text): each failed open's message up to its target, "%d" standing
// for the shell's code; the range error as the application error box has it.
struct BoxModel {
  std::string caption, button, notFound, corrupt, failed, rangeError;
};

struct MenuModel {
  std::string file, menu;
  BoxModel boxes;
  std::optional<CaptionedLabel> title;  // the titled layout only
  std::vector<ItemModel> items;
  std::optional<CaptionedLabel> exit;  // the plain layout only
  std::vector<LanguageModel> languages;
};

struct Report {
  std::vector<MenuModel> menus;   // in the order they were reached
  std::vector<Finding> findings;  // by file, then line (the file's own first)
  bool geometryChecked = false;
  bool readable = true;  // false: the folder itself could not be read
  // The check ran out of memory: what it found is not the whole, and no
  // report of it may pass as one.
  bool outOfMemory = false;
  // Any finding is a warning.
  bool Fails() const;
};

// How the description box lays out a text, in the window's pixels at scale 1.
struct DescriptionLayout {
  TSize size;  // widest line and total height
  struct Line {
    std::string shown;  // the line's text as the box shows it
    int width = 0;
  };
  std::vector<Line> lines;
  int lineHeight = 0;
};
using DescriptionMeasure = std::function<DescriptionLayout(const std::string&)>;

class TMainForm;
struct MountEntry;
// Called once for each menu reached, while `form` shows it on the surface.
using MenuShown = std::function<void(const MenuModel& model, TMainForm& form)>;

// What the author's machine has of what the menu's entries need here (the
// check's own window and --live open them on this machine).
struct AuthorMachine {
  bool terminal = true;  // a terminal emulator that a shell script starts in
  bool opener = true;    // the desktop's opener (xdg-open) for documents and addresses
};
// That of this process, from its PATH.
AuthorMachine ThisMachine();

// A window to measure on: `surface` measures text as the window does;
// `describe` the description box.
struct MeasuredWindow {
  FormSurface* surface = nullptr;
  DescriptionMeasure describe;
};

struct CheckSetup {
  // The Linux launcher's window. Without it (no display), geometry is not checked.
  MeasuredWindow window;
  // The Windows launcher's, of its own picture's size, where its brand is
  // another than the Linux launcher's; its layout is checked as well.
  MeasuredWindow windowsWindow;
  MenuShown shown;
  // The mount table the folder's files are looked up in; null: this process's.
  const std::vector<MountEntry>* mounts = nullptr;
  // Said where a menu needs what it lacks; none: not looked at.
  std::optional<AuthorMachine> machine;
};

Report CheckFolder(const std::string& folder, const CheckSetup& setup);
Report CheckFolder(const std::string& folder, FormSurface* surface,
                   const DescriptionMeasure& describe, const MenuShown& shown = {});

// The report as compiler-style lines, "file:line: warning: text", or
// "file: warning: text" for a finding about the whole file.
std::string FormatFindings(const Report& report);
// The whole model as JSON.
std::string ModelJson(const Report& report);
// One section exactly as the launcher reads it, as JSON.
std::string SectionJson(const std::string& path, const std::string& section);

// A JSON string of the text as the launcher shows it (UTF-8; controls as \u00XX).
std::string JsonString(const std::string& bytes);

}  // namespace brenvale

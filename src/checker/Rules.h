// The checker's rules: one function for each kind of finding, given the parts
// of the model and of the setup file that the finding is about.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checker/Checker.h"
#include "menu/IniFile.h"
#include "platform/posix/MountTable.h"
#include "platform/posix/OpenPlan.h"

namespace brenvale {

// Findings as they are made; sorted and made unique at the end of the walk.
// Findings of one kind in one file beyond kMaxFindingsOfAKind are counted,
// not kept, and summed up in one finding: a file of millions of bad lines
// gives a report of bounded size.
inline constexpr std::size_t kMaxFindingsOfAKind = 100;
class Findings {
 public:
  // `kind`: what makes findings alike for the cap; empty: the text itself.
  void Add(const std::string& file, int line, std::string text, std::string_view kind = {}) {
    Put(file, line, std::move(text), kind, false);
  }
  void Note(const std::string& file, int line, std::string text, std::string_view kind = {}) {
    Put(file, line, std::move(text), kind, true);
  }
  std::vector<Finding> Sorted() &&;

 private:
  void Put(const std::string& file, int line, std::string text, std::string_view kind, bool note);
  struct Kept {
    // Where each kept one is in list_: the same finding made again (the
    // language column serves every menu of its file) is not counted twice.
    std::vector<std::size_t> at;
  };
  struct Overflow {
    Finding first;            // the first one not kept
    std::vector<bool> lines;  // the lines of all those not kept: a bit each
    std::size_t count = 0;
    int last = 0;
  };
  std::vector<Finding> list_;
  std::unordered_map<std::string, Kept> kept_;  // by file and kind
  std::map<std::string, Overflow> over_;        // likewise
  // The kind of the last finding put, and its entries (nodes: they stay put).
  std::string lastKey_;
  Kept* lastKept_ = nullptr;
  Overflow* lastOver_ = nullptr;
};

// The longest name, in UTF-16 units, that a disc image's Joliet tree keeps:
// 103 with the long Joliet names the image command writes (64 without them).
inline constexpr std::size_t kJolietNameUnits = 103;

// Where a finding points: a file and a line in it; line 0 is the file as a whole.
struct Place {
  const std::string& file;
  int line;
};

// Line of a key in a section (first match), else the section's, else 0: the file.
int LineOf(const IniFile& ini, const std::string& section, const std::string& key);

// What the people who get the medium see of a file's exec bit, from the file
// system it lies on (as the mount table names it) and its mode here: Linux
// desktops mount FAT with showexec, which drops the bit whatever this mount
// shows, and exFAT and NTFS with every file executable, whatever this one does.
enum class ExecBit { Kept, Missing, LostOnFat };
ExecBit ExecBitOnMedium(MediumFileSystem fileSystem, unsigned mode);

namespace rules {

// The folder has no setup.ini: the launcher shows the Exit entry alone.
void NoSetupFile(Findings& out);
// The launcher of one platform lies in the folder, but not the other's; or
// one of the two Linux launchers (PCs, 64-bit ARM) without the other.
void MissingLauncher(Findings& out, bool forLinux, bool forWindows);
void MissingLinuxLauncher(Findings& out, bool forPc, bool forArm);
// The Linux launcher `name` will have no exec bit: only autorun.sh starts it
// there (a note where it is there: the menu starts).
void LauncherWithoutExecBit(Findings& out, const std::string& name, ExecBit bit,
                            bool autorunThere);
// The folder lies on a mount with noexec: nothing there starts as a program,
// the launcher included, whatever the exec bits.
void NoexecMount(Findings& out, const std::string& mountPoint);
// A name in the folder longer than the disc image's Joliet names keep,
// which Windows reads: it sees the name cut. `units`: its UTF-16 length.
void LongerThanJoliet(Findings& out, const std::string& path, std::size_t units);
// The Windows launcher cannot be read as a program (`why`).
void DamagedExe(Findings& out, const std::string& why);
// The two launchers carry brands that differ in what the window shows.
void BrandsDiffer(Findings& out, TSize linuxPicture, const std::string& linuxTitle,
                  TSize windowsPicture, const std::string& windowsTitle);
// The reminder, as a note line of the report, for a launcher that carries no
// brand (the starter as the kit has it, titled "Brenvale"); empty for a branded one.
std::string UnbrandedNote(bool branded);
// More menus are reachable than the walk will visit.
void TooManyMenus(Findings& out, std::size_t limit);

// Links of item sections ("[Section] Link: " is `where`). `shown`: the
// error box's text as the menu's language has it.
void EmptyLink(Findings& out, Place at, const std::string& where, const std::string& caption,
               const std::string& shown);
void SubMenuLink(Findings& out, Place at, const std::string& where, const std::string& link,
                 const std::string& menu, const IniFile& ini);
void MissingSetupFile(Findings& out, Place at, const std::string& where, const std::string& name);
void LooksLikeArguments(Findings& out, Place at, const std::string& where, const std::string& link);
// What the opener's plan says about a shell link's target. `forBoth`: the link
// is Link, read by both launchers, as there is no LinuxLink beside it.
void ShellTarget(Findings& out, Place at, const std::string& where, const std::string& link,
                 const OpenPlan& plan, const std::string& shownPath, bool forBoth = false);
// How a shell link's target leads out of the medium's folder.
struct WayOut {
  enum class Kind { Inside, ByPath, TakenAsIs, ThroughLink } kind = Kind::Inside;
  std::string through, to;  // ThroughLink: the link in the folder, and what it holds
};
// A shell link's target that lies outside the medium's folder, which the
// people who get the medium will not have.
void OutsideTheMedium(Findings& out, Place at, const std::string& where, const std::string& link,
                      const WayOut& way);

// The entry needs what the author's machine lacks (`what`: "terminal" or
// "opener"): here, the check's window and --live cannot open it as a recipient's desktop will.
void AuthorMachineLacks(Findings& out, Place at, const std::string& where, const std::string& link,
                        const std::string& what);

// Keys that nothing reads. `known`: the keys the reader of `section` reads
// (compared ignoring ASCII letter case). `others`: what the rest are (a
// warning when empty; else a note, saying this). A value with " ;" gets a
// note that the ';' and what follows belong to it.
// `skip`: keys of a form that the reader takes whatever their name.
void UnreadKeys(Findings& out, const std::string& file, const IniSection& section,
                const std::vector<std::string_view>& known, const std::string& reader,
                const std::string& others = {}, bool (*skip)(std::string_view) = nullptr);
void CommentLikeValues(Findings& out, const std::string& file, const IniSection& section);
// The known key nearest `key` in spelling, letter case ignored; "" when none is near.
std::string NearestKey(std::string_view key, const std::vector<std::string_view>& known);

// Both platforms from one setup file.
// Link names what only Linux runs (a script or an ELF program): Windows
// reports error 31. `forBoth`: no LinuxLink takes its place on Linux.
void LinuxOnlyTarget(Findings& out, Place at, const std::string& where, const std::string& link,
                     const OpenPlan& plan, bool forBoth, const std::string& shown);
// Link is empty beside a LinuxLink: on Windows the entry shows the range error.
void EmptyWindowsLink(Findings& out, Place at, const std::string& where,
                      const std::string& caption, const std::string& shown);

// A program or shell script that will have no exec bit: what the launcher
// does with it then, as `plan` (planned without exec bits) says. A note where
// the launcher starts it all the same (a shell script through sh, a program
// through its loader); a warning where it does not.
void ProgramWithoutExecBit(Findings& out, Place at, const std::string& where,
                           const std::string& link, const OpenPlan& plan, ExecBit bit);

// Geometry, with the launcher's own fonts.
void DescriptionFit(Findings& out, Place at, const std::string& section, TSize need);
// `window`: the client size, which a branded picture sets.
void Placement(Findings& out, Place at, const std::string& caption, const LabelBox& box,
               TSize window);
void UnderLanguageColumn(Findings& out, Place at, const std::string& caption, const LabelBox& box,
                         const std::vector<std::pair<std::string, LabelBox>>& languages);
// A menu label (title, item or Exit) reaching into the description box, which
// shows over it whenever another entry with a description is highlighted.
// `item`: the label's item number, -1 for the title and Exit; `described`:
// the menu's items that have a description, by number and caption.
void UnderDescriptionBox(Findings& out, Place at, const std::string& caption, const LabelBox& box,
                         int item, const std::vector<std::pair<int, std::string>>& described);

// The two hotspots, which open the brand's web site, cut off by the window's
// edges (the picture's size): how much of each remains, and the picture size
// that keeps both whole. Nothing while both lie wholly inside, or wholly
// outside (the built-in picture: no hotspot to reach).
void CutHotspots(Findings& out, TSize window);
// An item's description lines where the box draws them, crossed by the
// connector line drawn from the item's label while it is highlighted
// (`connector`; no width: none drawn), or running under a language entry.
void DescriptionCrossings(Findings& out, Place at, const std::string& section,
                          const DescriptionLayout& layout, const LabelBox& connector,
                          const std::vector<std::pair<std::string, LabelBox>>& languages);

// Captions as a screen reader reads them: a menu's title, and its entries in
// the order the keyboard reaches them (items, the Exit entry, the language column).
struct SpokenEntry {
  enum class Kind { Title, Item, Exit, Language } kind;
  std::string file;
  int line = 0;
  std::string section;   // Title and Item: the section whose key it is
  std::string caption;   // the bytes as the setup file holds them
  bool builtIn = false;  // Exit: the built-in caption, which no file writes
};
// A caption with nothing for a screen reader to read: no text once the '&'
// markers are applied, only blanks, or no letter or digit. The title too:
// it is no entry, but what the menu is announced by.
void UnreadableCaption(Findings& out, const SpokenEntry& entry);
// Entries of one menu that read the same: each is reported after the first
// (the built-in Exit entry never, as no file holds it: the other one then is).
void CaptionsReadAlike(Findings& out, const std::vector<SpokenEntry>& entries);

// One menu's item sections.
void IgnoredTitles(Findings& out, const std::string& file, const IniFile& ini,
                   const std::string& menu, std::size_t items);

// A whole setup file.
void IgnoredLines(Findings& out, const std::string& file, const IniFile& ini);

// A setup file name of a '#' link or a language line found only by ignoring letter case.
void SetupFileCase(Findings& out, Place at, const std::string& where, const std::string& name,
                   const std::string& found);
// A switch from `menu` into a setup file that lacks it: the user gets Exit alone.
void MenuMissingThere(Findings& out, Place at, const std::string& where, const std::string& file,
                      const std::string& menu, const IniFile& there);
// Values longer than the reader keeps.
void CutValues(Findings& out, const std::string& file, const IniFile& ini);
// A file saved as UTF-16: it works, but the author should know what was read.
void Utf16File(Findings& out, const std::string& file, const IniFile& ini);
void LanguageNamesDifferingInCase(Findings& out, const std::string& file, const IniFile& ini);
void NoWayBack(Findings& out, const std::string& file, const IniFile& ini, std::size_t files);
void MissingExitTranslation(Findings& out, const std::string& file, const IniFile& ini,
                            const std::map<std::string, const IniFile*>& files);
// Numbered sections of the reached menus that no load read.
void UnreadSections(Findings& out, const std::string& file, const IniFile& ini,
                    const std::set<std::string>& menus, const std::set<std::string>& readFolded);

}  // namespace rules
}  // namespace brenvale

// The checker's walk: every menu reachable from "MainMenu" of "setup.ini",
// through sub-menu links within a file and language lines and '#' links
// across files, each pair of setup file and menu visited once. Every menu is
// loaded by TMainForm itself, so the model is what the launcher would show;
// the rules (Rules.cpp) say what is wrong with it.
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "menu/Mains.h"
#include "checker/Checker.h"
#include "checker/Launchers.h"
#include "checker/Rules.h"
#include "menu/Accessible.h"
#include "menu/Geometry.h"
#include "menu/Link.h"
#include "menu/MenuShape.h"
#include "menu/NullSurface.h"
#include "menu/Text.h"
#include "platform/posix/DesktopOpener.h"
#include "platform/posix/MountTable.h"
#include "platform/posix/OpenPlan.h"
#include "platform/posix/Paths.h"
#include "platform/posix/SetupFiles.h"

namespace fs = std::filesystem;

namespace brenvale {
namespace {

// A folder with more menus than this is cut short, with a finding that says so.
constexpr std::size_t kMaxMenus = 20000;
// Names looked at for their length, at most: a medium is seldom larger.
constexpr std::size_t kMaxNamesLooked = 200000;

// The keys each reader reads; any other is a finding of its own.
const std::vector<std::string_view>& ItemKeys() {
  static const std::vector<std::string_view> keys{kCaptionKey, "Link", kLinuxLinkKey, "Description",
                                                  kTitleKey};
  return keys;
}
// The words the launcher shows and looks up in [Dictionary].
const std::vector<std::string_view>& DictionaryWords() {
  static const std::vector<std::string_view> words{
      "Exit",
      box_words::kCaption,
      box_words::kButton,
      box_words::kNotFound,
      box_words::kCorrupt,
      box_words::kFailed,
      box_words::kRangeError,
      box_words::kNeedsTerminal,
      accessible::kPressDescription,
  };
  return words;
}
// What Windows reads of autorun.inf's [autorun] (a shell\ verb's keys as well).
const std::vector<std::string_view>& AutorunKeys() {
  static const std::vector<std::string_view> keys{"open",         "icon",  "label",      "action",
                                                  "shellexecute", "shell", "UseAutoPlay"};
  return keys;
}

// A command found in an absolute folder of `path` (a PATH value).
bool OnPath(const std::string& name, const std::string& path) {
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find(':', at), path.size());
    const std::string dir = path.substr(at, end - at);
    if (!dir.empty() && dir[0] == '/' && access((dir + "/" + name).c_str(), X_OK) == 0) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

// Nothing is ever opened: the walk activates nothing.
class NoShell : public Shell {
 public:
  int Open(const std::string&, const std::string&) override { return kOpenOk; }
};

// Each setup file read and parsed once per walk, by the path its name leads
// to: a walk over n menus of one file reads that file once, not n times.
class SetupCache : public SetupSource {
 public:
  explicit SetupCache(const std::string& folder) : disk_(folder) {}
  std::shared_ptr<const IniFile> Read(const std::string& name) override {
    return ReadPath(disk_.PathOf(name));
  }
  std::shared_ptr<const IniFile> ReadPath(const std::string& path) {
    const auto it = files_.find(path);
    if (it != files_.end()) return it->second;
    // A file that could not be read for want of memory is not kept as one
    // without sections: the failure goes on to the walk.
    std::shared_ptr<const IniFile> file;
    try {
      file = ReadSetupFile(path);
    } catch (const std::bad_alloc&) {
      failed_ = true;
      throw;
    }
    files_.emplace(path, file);
    return file;
  }
  bool Failed() const { return failed_; }
  std::string PathOf(const std::string& name) const { return disk_.PathOf(name); }

 private:
  DiskSetupSource disk_;
  std::map<std::string, std::shared_ptr<const IniFile>> files_;
  bool failed_ = false;
};

class Walker {
 public:
  Walker(std::string folder, const CheckSetup& setup, FormSurface* surface,
         const DescriptionMeasure& describe, const MenuShown& shown)
      : folder_(std::move(folder)),
        setup_(setup),
        measured_(surface != nullptr && describe),
        surface_(surface != nullptr ? surface : &blind_),
        describe_(describe),
        shown_(shown),
        setupFiles_(folder_),
        // The Linux launcher's reading: LinuxLink before Link.
        form_(*surface_, shell_, setupFiles_, folder_, std::string(), std::string(kLinuxLinkKey)) {}

  // The walk, and an allocation failure anywhere in it told as such.
  Report Run() {
    try {
      Walk();
    } catch (const std::bad_alloc&) {
      report_.outOfMemory = true;
    }
    if (form_.RanOutOfMemory() || setupFiles_.Failed()) report_.outOfMemory = true;
    if (report_.outOfMemory) {
      Report failed;
      failed.outOfMemory = true;
      return failed;
    }
    return std::move(report_);
  }

  // Geometry findings only, with the window of another picture's size: for
  // the Windows launcher's window beside the Linux one's.
  std::vector<Finding> GeometryOnly() {
    geometryOnly_ = true;
    Report r = Run();
    return r.outOfMemory ? std::vector<Finding>{} : std::move(r.findings);
  }

 private:
  void Walk() {
    report_.geometryChecked = measured_;
    // The main menu is in the model even without a setup file: Exit alone.
    Enqueue("setup.ini", "MainMenu", true);
    while (!queue_.empty()) {
      if (report_.menus.size() >= kMaxMenus) {
        rules::TooManyMenus(findings_, kMaxMenus);
        break;
      }
      const auto [file, menu] = queue_.front();
      queue_.pop_front();
      Visit(file, menu);
      // What the form could not load for want of memory is no menu to report on.
      if (form_.RanOutOfMemory() || setupFiles_.Failed()) throw std::bad_alloc();
    }
    if (!IsRegularFile(setupFiles_.PathOf("setup.ini"))) rules::NoSetupFile(findings_);
    // Both Linux launchers, the one for PCs and the one for 64-bit ARM.
    const std::string pc = ResolveCase(folder_ + "brenvale");
    const std::string arm = ResolveCase(folder_ + "brenvale-arm64");
    rules::MissingLauncher(findings_, IsRegularFile(pc) || IsRegularFile(arm),
                           IsRegularFile(ResolveCase(folder_ + "brenvale.exe")));
    rules::MissingLinuxLauncher(findings_, IsRegularFile(pc), IsRegularFile(arm));
    for (const std::string& launcher : {pc, arm}) {
      if (!IsRegularFile(launcher)) continue;
      rules::LauncherWithoutExecBit(findings_, Relative(launcher), ExecBitOf(launcher),
                                    IsRegularFile(ResolveCase(folder_ + "autorun.sh")));
    }
    IndexFiles();
    // The other window's walk: the files' findings are the first walk's.
    if (!geometryOnly_) {
      for (const auto& [file, ini] : files_) CheckFile(file, *ini);
      CheckMedium();
    }
    if (measured_) rules::CutHotspots(findings_, Window());
    report_.findings = std::move(findings_).Sorted();
    for (Finding& f : report_.findings) Locate(f);
  }

  // What lies around the menus: the launchers, the file system, autorun.inf, names.
  void CheckMedium() {
    const std::vector<MountEntry>& mounts = Mounts();
    if (const MountEntry* m = MountOfPath(mounts, folder_); m != nullptr && m->noexec) {
      rules::NoexecMount(findings_, m->mountPoint);
    }
    const std::string exe = ResolveCase(folder_ + "brenvale.exe");
    if (IsRegularFile(exe)) {
      const LauncherLook windows = WindowsLauncherLook(exe);
      if (!windows.damaged.empty()) {
        rules::DamagedExe(findings_, windows.damaged);
      } else if (const std::string launcher = ResolveCase(folder_ + "brenvale");
                 IsRegularFile(launcher)) {
        const LauncherLook own = LinuxLauncherLook(launcher);
        rules::BrandsDiffer(findings_, own.picture, own.title, windows.picture, windows.title);
      }
    }
    if (const std::string inf = ResolveCase(folder_ + "autorun.inf"); IsRegularFile(inf)) {
      if (const auto ini = ReadSetupFile(inf)) {
        const std::string rel = Relative(inf);
        if (const IniSection* s = ini->FindSection("autorun")) {
          // A shell\VERB key names a verb of the medium's menu in Explorer.
          rules::UnreadKeys(
              findings_, rel, *s, AutorunKeys(), "Windows", {}, [](std::string_view key) {
                return key.size() > 6 && EqualsIgnoreCase(key.substr(0, 6), "shell\\");
              });
        }
      }
    }
    LongNames();
  }

  // Every name in the folder that a disc image's Joliet tree would cut.
  void LongNames() {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec);
    std::size_t looked = 0;
    for (; !ec && it != fs::recursive_directory_iterator() && looked < kMaxNamesLooked;
         it.increment(ec), ++looked) {
      const std::string name = it->path().filename().string();
      const std::size_t units = Utf16Units(name);
      if (units > kJolietNameUnits) {
        rules::LongerThanJoliet(findings_, Relative(it->path().string()), units);
      }
      std::error_code linkError;
      if (it->is_symlink(linkError)) it.disable_recursion_pending();
    }
  }

  // A name's length in UTF-16 units, as Joliet stores it: bytes that are no
  // UTF-8 count one each, as a Windows-1252 reading gives them.
  static std::size_t Utf16Units(const std::string& name) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const auto c = static_cast<unsigned char>(name[i]);
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte
      units += c >= 0xF0 ? 2 : 1;        // beyond the BMP: a surrogate pair
    }
    return units;
  }

  const std::vector<MountEntry>& Mounts() {
    if (setup_.mounts != nullptr) return *setup_.mounts;
    if (!ownMounts_) ownMounts_ = ReadMountTable();
    return *ownMounts_;
  }

  // A file's exec bit as the people who get the medium will see it; a file
  // that cannot be looked at has nothing to report. Once per path: a menu of
  // many entries often names few files.
  ExecBit ExecBitOf(const std::string& path) {
    const auto known = execBits_.find(path);
    if (known != execBits_.end()) return known->second;
    struct stat st {};
    const ExecBit bit = stat(path.c_str(), &st) != 0
                            ? ExecBit::Kept
                            : ExecBitOnMedium(FileSystemOf(path, Mounts()), st.st_mode);
    return execBits_.emplace(path, bit).first->second;
  }

  // The opener's plan for a target, once per target.
  const OpenPlan& Plan(const std::string& target, bool execBits) {
    auto [it, fresh] = plans_.try_emplace({target, execBits});
    if (fresh) it->second = PlanOpen(target, folder_, execBits);
    return it->second;
  }

  std::string Relative(const std::string& path) const {
    return path.rfind(folder_, 0) == 0 ? path.substr(folder_.size()) : path;
  }

  void Enqueue(const std::string& setupName, const std::string& menu, bool evenIfMissing = false) {
    const std::string path = setupFiles_.PathOf(setupName);
    if (!evenIfMissing && !IsRegularFile(path)) return;  // reported where the link stands
    if (!visited_.insert({Relative(path), FoldCase(menu)}).second) return;
    queue_.emplace_back(setupName, menu);
  }

  const IniFile& File(const std::string& rel) {
    auto it = files_.find(rel);
    if (it == files_.end()) {
      static const IniFile kNoFile;
      const auto file = setupFiles_.ReadPath(folder_ + rel);
      keep_.push_back(file);
      it = files_.emplace(rel, file ? file.get() : &kNoFile).first;
    }
    return *it->second;
  }

  TSize Window() const { return {surface_->ClientWidth(), surface_->ClientHeight()}; }

  // The connector line that HighlightLabel draws from a label.
  static LabelBox Connector(const LabelBox& label) {
    const geometry::Rect r =
        geometry::Connector({label.left, label.top, label.width, label.height});
    return {r.left, r.top, r.width, r.height};
  }

  LabelBox Box(const EntryLabel& l) const {
    const TSize size = measured_ ? surface_->LabelSize(l.Id) : TSize{};
    return {l.Left, l.Top, size.Width, size.Height};
  }

  // An item with a description, as the box lays it out.
  struct DescribedItem {
    std::string section;
    int line;
    DescriptionLayout layout;
    LabelBox connector;
  };
  // A menu on show, as the walk reads it off the form: its model, and its
  // labels with the lines they come from, for the rules on the whole menu.
  struct ShownMenu {
    ShownMenu(std::string r, std::string m, const IniFile& i)
        : rel(std::move(r)), menu(std::move(m)), ini(i), languages(ini.FindSection("Languages")) {}
    std::string rel, menu;
    const IniFile& ini;
    const IniSection* languages;
    MenuModel model;
    // Labels of the menu and of the language column, with the lines they come from.
    std::vector<std::pair<std::string, LabelBox>> menuBoxes, languageBoxes;
    std::vector<int> boxLines, languageLines;
    // Which item each menu label is (-1: title, Exit), and the items whose
    // description the box shows.
    std::vector<int> boxItems;
    std::vector<std::pair<int, std::string>> described;
    // Items with a description (when measured).
    std::vector<DescribedItem> descriptions;
    // The title and the entries as a screen reader reads them, in the keyboard's order.
    std::vector<rules::SpokenEntry> spoken;
    std::size_t items = 0;
  };
  using Spoken = rules::SpokenEntry::Kind;

  void Visit(const std::string& setupName, const std::string& menu) {
    form_.Dispatch([&] { form_.ShowMenu(setupName, menu); });
    const std::string rel = Relative(setupFiles_.PathOf(setupName));
    ShownMenu m(rel, menu, File(rel));
    reached_[rel].insert(menu);
    m.model.file = rel;
    m.model.menu = menu;
    m.model.boxes = Boxes();
    for (const EntryLabel& label : form_.Labels()) ReadLabel(m, label);
    CheckMenu(m);
    if (measured_) CheckPlaces(m);
    // Only a plain menu shows the Exit entry, and only it reads the dictionary.
    if (m.model.exit) plainFiles_.insert(rel);
    if (shown_) shown_(m.model, form_);
    report_.menus.push_back(std::move(m.model));
  }

  void ReadLabel(ShownMenu& m, const EntryLabel& label) {
    const LabelBox box = Box(label);
    const TSetupItem* item = form_.ItemOf(label);
    switch (label.Kind) {
      case EntryLabel::Role::Title:
        ReadTitle(m, label, box);
        break;
      case EntryLabel::Role::Exit:
        ReadExit(m, label, box);
        break;
      case EntryLabel::Role::Item:
        ReadItem(m, label, box, *item);
        break;
      case EntryLabel::Role::Language:
        ReadLanguage(m, label, box, *item);
        break;
    }
  }

  void ReadTitle(ShownMenu& m, const EntryLabel& label, const LabelBox& box) {
    m.model.title = CaptionedLabel{label.Caption, box};
    m.menuBoxes.emplace_back(label.Caption, box);
    m.boxLines.push_back(TitleLine(m.ini, m.menu));
    m.boxItems.push_back(-1);
    rules::UnreadableCaption(findings_, {Spoken::Title, m.rel, m.boxLines.back(),
                                         TitleSection(m.ini, m.menu), label.Caption});
  }

  void ReadExit(ShownMenu& m, const EntryLabel& label, const LabelBox& box) {
    m.model.exit = CaptionedLabel{label.Caption, box};
    m.menuBoxes.emplace_back(label.Caption, box);
    // Its caption's line, or else the last item's section, which it sits below.
    const std::string last = m.menu + std::to_string(m.items == 0 ? 0 : m.items - 1);
    const bool builtIn = m.ini.ReadString("Dictionary", "Exit").empty();
    m.boxLines.push_back(builtIn ? LineOf(m.ini, last, "") : LineOf(m.ini, "Dictionary", "Exit"));
    m.boxItems.push_back(-1);
    m.spoken.push_back({Spoken::Exit, m.rel, m.boxLines.back(), {}, label.Caption, builtIn});
  }

  void ReadItem(ShownMenu& m, const EntryLabel& label, const LabelBox& box,
                const TSetupItem& item) {
    const std::string section = m.menu + std::to_string(label.Index);
    itemSections_[{m.rel, FoldCase(section)}] = {m.menu, label.Index};
    m.model.items.push_back(Item(m.rel, m.ini, section, label.Caption, item, m.menu));
    m.model.items.back().label = box;
    m.menuBoxes.emplace_back(label.Caption, box);
    m.boxLines.push_back(LineOf(m.ini, section, "Caption"));
    m.boxItems.push_back(label.Index);
    m.spoken.push_back({Spoken::Item, m.rel, m.boxLines.back(), section, label.Caption});
    if (!item.Description.empty()) m.described.emplace_back(label.Index, label.Caption);
    if (measured_ && !item.Description.empty()) {
      const int line = LineOf(m.ini, section, "Description");
      DescribedItem d{section, line, describe_(item.Description), Connector(box)};
      rules::DescriptionFit(findings_, {m.rel, line}, section, d.layout.size);
      m.descriptions.push_back(std::move(d));
    }
    ++m.items;
  }

  void ReadLanguage(ShownMenu& m, const EntryLabel& label, const LabelBox& box,
                    const TSetupItem& item) {
    const std::size_t at = static_cast<std::size_t>(label.Index);
    const int line =
        m.languages != nullptr && at < m.languages->keys.size() ? m.languages->keys[at].line : 0;
    LanguageModel lang;
    lang.name = label.Caption;
    lang.link = item.Link;
    lang.target = FollowLanguage({m.rel, line}, "[Languages] " + label.Caption,
                                 MeaningOf(item.Link, folder_).name, m.menu, m.ini);
    lang.label = box;
    m.model.languages.push_back(std::move(lang));
    m.languageBoxes.emplace_back(label.Caption, box);
    m.languageLines.push_back(line);
    m.spoken.push_back({Spoken::Language, m.rel, line, {}, label.Caption});
  }

  // The rules on the menu's words, once every label is read.
  void CheckMenu(const ShownMenu& m) {
    // The section without a Caption that ended the menu was read too.
    for (std::size_t i = 0; i <= m.items; ++i) {
      read_[m.rel].insert(FoldCase(m.menu + std::to_string(i)));
    }
    rules::IgnoredTitles(findings_, m.rel, m.ini, m.menu, m.items);
    for (const rules::SpokenEntry& e : m.spoken) rules::UnreadableCaption(findings_, e);
    rules::CaptionsReadAlike(findings_, m.spoken);
  }

  // Where the labels and descriptions lie in the window, and what they cross.
  void CheckPlaces(const ShownMenu& m) {
    for (std::size_t i = 0; i < m.menuBoxes.size(); ++i) {
      const Place at{m.rel, m.boxLines[i]};
      const auto& [caption, box] = m.menuBoxes[i];
      rules::Placement(findings_, at, caption, box, Window());
      rules::UnderLanguageColumn(findings_, at, caption, box, m.languageBoxes);
      rules::UnderDescriptionBox(findings_, at, caption, box, m.boxItems[i], m.described);
    }
    for (std::size_t i = 0; i < m.languageBoxes.size(); ++i) {
      rules::Placement(findings_, {m.rel, m.languageLines[i]}, m.languageBoxes[i].first,
                       m.languageBoxes[i].second, Window());
    }
    for (const DescribedItem& d : m.descriptions) {
      rules::DescriptionCrossings(findings_, {m.rel, d.line}, d.section, d.layout, d.connector,
                                  m.languageBoxes);
    }
  }

  // What Locate looks findings up in, made once per file: the lines of
  // repeated headers, and the menus shown by folded name.
  struct FileIndex {
    std::vector<int> repeatedHeaders;                    // ascending
    std::unordered_map<std::string, std::string> menus;  // folded → as shown
  };
  void IndexFiles() {
    for (const auto& [rel, ini] : files_) {
      FileIndex& x = index_[rel];
      for (const IniIgnoredLine& l : ini->ignored()) {
        if (l.why == IniIgnoredLine::Why::DuplicateSection) x.repeatedHeaders.push_back(l.line);
      }
      std::sort(x.repeatedHeaders.begin(), x.repeatedHeaders.end());
      for (const std::string& menu : reached_[rel]) x.menus.emplace(FoldCase(menu), menu);
    }
  }

  // The reached menu whose name a section's continues with digits alone, the
  // longest such ([MainMenu7] after a gap), with the item number; none: "".
  std::pair<std::string, int> MenuOfSection(const std::string& file, const std::string& folded) {
    const auto x = index_.find(file);
    if (x == index_.end()) return {};
    std::size_t cut = folded.size();
    while (cut > 0 && folded[cut - 1] >= '0' && folded[cut - 1] <= '9') --cut;
    // Fewest digits first: the longest menu name.
    for (std::size_t at = folded.size(); at-- > cut;) {
      if (at == 0) break;
      const auto menu = x->second.menus.find(folded.substr(0, at));
      if (menu == x->second.menus.end()) continue;
      const std::string number = folded.substr(at);
      return {menu->second, number.size() < 6 ? std::stoi(number) : -1};
    }
    return {};
  }

  // The section that holds a finding's line, and the menu item it is.
  void Locate(Finding& f) {
    const auto file = files_.find(f.file);
    if (f.line <= 0 || file == files_.end()) return;
    const IniFile& ini = *file->second;
    // Headers in file order; one repeated, which the reader passes over, holds no section.
    const std::vector<IniSection>& sections = ini.sections();
    auto at = std::upper_bound(sections.begin(), sections.end(), f.line,
                               [](int line, const IniSection& s) { return line < s.line; });
    if (at == sections.begin()) return;
    const IniSection& s = *std::prev(at);
    const std::vector<int>& repeated = index_[f.file].repeatedHeaders;
    const auto after = std::upper_bound(repeated.begin(), repeated.end(), s.line);
    if (after != repeated.end() && *after <= f.line) return;
    f.section = std::string(s.name);
    const std::string folded = FoldCase(s.name);
    if (const auto item = itemSections_.find({f.file, folded}); item != itemSections_.end()) {
      f.menu = item->second.first;
      f.item = item->second.second;
      return;
    }
    std::tie(f.menu, f.item) = MenuOfSection(f.file, folded);
    if (f.menu.empty()) f.item = -1;
  }

  // The words of the boxes come from the file of the menu on show.
  std::string RangeErrorText() { return AppErrorText(form_.BoxWord(box_words::kRangeError)); }
  BoxModel Boxes() {
    const BoxWordFn word = [this](const char* w) { return form_.BoxWord(w); };
    BoxModel b;
    b.caption = word(box_words::kCaption);
    b.button = word(box_words::kButton);
    b.notFound = ShellErrorLead(kFileNotFound, word);
    b.corrupt = ShellErrorLead(kBadFormat, word);
    b.failed = ShellErrorLead(kNoAssociation, word, false);
    b.rangeError = RangeErrorText();
    return b;
  }

  // The section whose Title key gives the menu its title; empty when none has one.
  static std::string TitleSection(const IniFile& ini, const std::string& menu) {
    const std::size_t item = TitleItem(ini, menu);
    return item == std::string::npos ? std::string() : ItemSection(menu, item);
  }
  static int TitleLine(const IniFile& ini, const std::string& menu) {
    const std::string section = TitleSection(ini, menu);
    return section.empty() ? LineOf(ini, ItemSection(menu, 0), std::string(kCaptionKey))
                           : LineOf(ini, section, std::string(kTitleKey));
  }

  ItemModel Item(const std::string& rel, const IniFile& ini, const std::string& section,
                 const std::string& caption, const TSetupItem& item, const std::string& menu) {
    ItemModel m;
    m.caption = caption;
    m.description = item.Description;
    // The form read the Linux launcher's link; the Windows launcher reads Link alone.
    SectionView keys;
    ini.ReadSection(section, keys);
    const std::string windowsLink(ItemLink(keys, {}));
    const bool ownLinuxLink = !ValueOf(keys, kLinuxLinkKey).empty();
    const std::string linuxKey = ownLinuxLink ? std::string(kLinuxLinkKey) : "Link";
    OpenPlan linuxPlan, windowsPlan;
    m.onLinux = Follow(rel, ini, section, caption, menu, item.Link, linuxKey, true, !ownLinuxLink,
                       linuxPlan);
    if (ownLinuxLink) {
      m.onWindows =
          Follow(rel, ini, section, caption, menu, windowsLink, "Link", false, false, windowsPlan);
    } else {
      m.onWindows = m.onLinux;  // one link for both, checked once
      windowsPlan = linuxPlan;
      if (m.onWindows.kind == "shell") m.onWindows.opens = OpensOnWindows(windowsPlan);
    }
    if (m.onWindows.kind == "shell") {
      rules::LinuxOnlyTarget(findings_, {rel, LineOf(ini, section, "Link")},
                             "[" + section + "] Link: ", windowsLink, windowsPlan, !ownLinuxLink,
                             WithCode(form_.BoxWord(box_words::kFailed), kNoAssociation));
    }
    // The Link key as before: what Windows opens, and Linux where no LinuxLink is there.
    m.link = m.onWindows.link;
    m.kind = m.onWindows.kind;
    m.target = m.onWindows.target;
    return m;
  }

  // How the Windows launcher's shell opens a target: programs by their name's suffix.
  static std::string OpensOnWindows(const OpenPlan& plan) {
    switch (plan.kind) {
      case OpenPlan::Kind::Address:
        return "address";
      case OpenPlan::Kind::Missing:
        return "nothing";
      case OpenPlan::Kind::Folder:
        return "folder";
      default:
        return HasWindowsProgramSuffix(plan.path) ? "program" : "document";
    }
  }

  static std::string OpensOnLinux(const OpenPlan& plan) {
    switch (plan.kind) {
      case OpenPlan::Kind::Address:
        return "address";
      case OpenPlan::Kind::Program:
        return "program";
      case OpenPlan::Kind::ShellScript:
        return "terminal";
      case OpenPlan::Kind::Document:
        return "document";
      case OpenPlan::Kind::Folder:
        return "folder";
      case OpenPlan::Kind::Missing:
        break;
    }
    return "nothing";
  }

  // One platform's link of an item: where it leads, what it opens, and the
  // findings about it. `forLinux`: the Linux launcher's link, checked for all
  // that Linux does with it; else the Windows launcher's own Link, checked
  // for what Windows does. `forBoth`: one Link serves both.
  PlatformLink Follow(const std::string& rel, const IniFile& ini, const std::string& section,
                      const std::string& caption, const std::string& menu, const std::string& link,
                      const std::string& key, bool forLinux, bool forBoth, OpenPlan& plan) {
    PlatformLink p;
    p.key = key;
    p.link = link;
    const Place at{rel, LineOf(ini, section, key)};
    const std::string where = "[" + section + "] " + key + ": ";
    const LinkMeaning meaning = MeaningOf(link, folder_);
    switch (meaning.kind) {
      case LinkMeaning::Kind::Empty:
        p.kind = "empty";
        if (forLinux) {
          rules::EmptyLink(findings_, at, where, caption, RangeErrorText());
        } else {
          rules::EmptyWindowsLink(findings_, at, where, caption, RangeErrorText());
        }
        break;
      case LinkMeaning::Kind::SubMenu:
        p.kind = "submenu";
        p.target = meaning.name;
        rules::SubMenuLink(findings_, at, where, link, meaning.name, ini);
        Enqueue(rel, meaning.name);
        break;
      case LinkMeaning::Kind::SetupFile:
        p.kind = "language";
        p.target = FollowLanguage(at, "[" + section + "] " + key, meaning.name, menu, ini);
        break;
      case LinkMeaning::Kind::Shell: {
        p.kind = "shell";
        rules::LooksLikeArguments(findings_, at, where, link);
        // What the desktop opener will do with it, worked out as the opener does.
        plan = Plan(meaning.target, true);
        // What Linux does where the medium's recipients find no exec bit.
        ExecBit bit = ExecBit::Kept;
        if (forLinux &&
            (plan.kind == OpenPlan::Kind::Program || plan.kind == OpenPlan::Kind::ShellScript ||
             plan.head != OpenPlan::Head::Other)) {
          bit = ExecBitOf(plan.path);
          if (bit == ExecBit::LostOnFat) plan = Plan(meaning.target, false);
        }
        p.target = plan.kind == OpenPlan::Kind::Address ? plan.path : Relative(plan.path);
        p.opens = forLinux ? OpensOnLinux(plan) : OpensOnWindows(plan);
        if (plan.kind != OpenPlan::Kind::Missing && plan.kind != OpenPlan::Kind::Address) {
          rules::OutsideTheMedium(findings_, at, where, link, WayOutOnce(link, plan.path));
        }
        if (!forLinux) {
          // Windows ignores letter case and runs its own programs: only a
          // target that is not there concerns it.
          if (plan.kind == OpenPlan::Kind::Missing) {
            rules::ShellTarget(findings_, at, where, link, plan, p.target);
          }
          break;
        }
        rules::ShellTarget(findings_, at, where, link, plan, p.target, forBoth);
        rules::ProgramWithoutExecBit(findings_, at, where, link, plan, bit);
        if (setup_.machine) {
          const bool toOpener = plan.kind == OpenPlan::Kind::Document ||
                                plan.kind == OpenPlan::Kind::Folder ||
                                plan.kind == OpenPlan::Kind::Address;
          // Said once, at the first entry that needs it: it is the machine's, not the entry's.
          if (plan.kind == OpenPlan::Kind::ShellScript && !setup_.machine->terminal &&
              !saidLacks_.terminal) {
            saidLacks_.terminal = true;
            rules::AuthorMachineLacks(findings_, at, where, link, "terminal");
          } else if (toOpener && !setup_.machine->opener && !saidLacks_.opener) {
            saidLacks_.opener = true;
            rules::AuthorMachineLacks(findings_, at, where, link, "opener");
          }
        }
        break;
      }
    }
    return p;
  }

  rules::WayOut WayOutOnce(const std::string& link, const std::string& path) {
    // Its kind for a path given as it is depends on the link's ':' alone.
    auto [it, fresh] = wayOut_.try_emplace({path, link.find(':') != std::string::npos});
    if (fresh) it->second = WayOut(link, path);
    return it->second;
  }

  // How `path`, a shell link's target, leads out of the folder: by its
  // own path, or through a symbolic link in the folder.
  rules::WayOut WayOut(const std::string& link, const std::string& path) const {
    using Kind = rules::WayOut::Kind;
    const fs::path base = fs::path(folder_).parent_path();  // without its last '/'
    const fs::path inside = fs::path(path).lexically_normal().lexically_relative(base);
    if (inside.empty() || *inside.begin() == "..") {
      return {link.find(':') != std::string::npos ? Kind::TakenAsIs : Kind::ByPath, {}, {}};
    }
    std::error_code ec;
    const fs::path real = fs::canonical(base, ec);
    if (ec) return {};
    fs::path at = base, written;
    for (const fs::path& part : inside) {
      at /= part;
      written /= part;
      if (!fs::is_symlink(at, ec)) continue;
      const fs::path back = fs::canonical(at, ec).lexically_relative(real);
      if (ec || (!back.empty() && *back.begin() != "..")) continue;
      return {Kind::ThroughLink, written.string(), fs::read_symlink(at, ec).string()};
    }
    return {};
  }

  // A setup file named by a '#' link: checked, and its menu queued.
  std::string FollowLanguage(Place at, const std::string& where, const std::string& name,
                             const std::string& menu, const IniFile& here) {
    const std::string path = setupFiles_.PathOf(name);
    if (!IsRegularFile(path)) {
      rules::MissingSetupFile(findings_, at, where, name);
      return name;
    }
    const std::string rel = Relative(path);
    const std::string written = SlashPath(name);
    if (rel != written && EqualsIgnoreCase(rel, written)) {
      rules::SetupFileCase(findings_, at, where, name, rel);
    }
    // From a menu that is there to a file where it is not: the user loses it.
    if (MenuExists(here, menu)) {
      rules::MenuMissingThere(findings_, at, where, rel, menu, File(rel));
    }
    Enqueue(name, menu);
    return rel;
  }

  // The keys of the file's sections that the launcher reads none of.
  void UnreadKeys(const std::string& rel, const IniFile& ini) {
    const std::set<std::string>& read = read_[rel];
    for (const IniSection& s : ini.sections()) {
      const std::string folded = FoldCase(s.name);
      if (folded == "languages") {
        rules::CommentLikeValues(findings_, rel, s);  // its keys are names
      } else if (folded == "dictionary") {
        rules::UnreadKeys(findings_, rel, s, DictionaryWords(), "the launcher",
                          "it shows no such word (a word kept for another language's "
                          "file or a later launcher does no harm)");
        rules::CommentLikeValues(findings_, rel, s);
      } else if (read.count(folded) != 0 || !MenuOfSection(rel, folded).first.empty()) {
        rules::UnreadKeys(findings_, rel, s, ItemKeys(), "the launcher");
        rules::CommentLikeValues(findings_, rel, s);
      }
    }
  }

  void CheckFile(const std::string& rel, const IniFile& ini) {
    UnreadKeys(rel, ini);
    rules::IgnoredLines(findings_, rel, ini);
    rules::CutValues(findings_, rel, ini);
    rules::Utf16File(findings_, rel, ini);
    rules::LanguageNamesDifferingInCase(findings_, rel, ini);
    rules::NoWayBack(findings_, rel, ini, files_.size());
    if (plainFiles_.count(rel) != 0) rules::MissingExitTranslation(findings_, rel, ini, files_);
    rules::UnreadSections(findings_, rel, ini, reached_[rel], read_[rel]);
  }

  const std::string folder_;
  const CheckSetup& setup_;
  std::optional<std::vector<MountEntry>> ownMounts_;
  bool geometryOnly_ = false;
  AuthorMachine saidLacks_{false, false};  // what the lack of has been said
  std::map<std::string, FileIndex> index_;
  std::map<std::pair<std::string, bool>, OpenPlan> plans_;
  std::unordered_map<std::string, ExecBit> execBits_;
  std::map<std::pair<std::string, bool>, rules::WayOut> wayOut_;
  const bool measured_;
  NullSurface blind_;  // stands in for the window where there is no display
  NoShell shell_;
  FormSurface* surface_;
  DescriptionMeasure describe_;
  MenuShown shown_;
  SetupCache setupFiles_;
  TMainForm form_;
  Report report_;
  Findings findings_;

  std::deque<std::pair<std::string, std::string>> queue_;
  std::set<std::pair<std::string, std::string>> visited_;
  std::map<std::string, const IniFile*> files_;  // by path relative to the folder
  std::vector<std::shared_ptr<const IniFile>> keep_;
  std::map<std::string, std::set<std::string>> reached_;  // menus shown, by file
  std::map<std::string, std::set<std::string>> read_;     // folded item sections read, by file
  std::set<std::string> plainFiles_;                      // files that showed a plain menu
  // The menu and item number of every item section shown, by file and folded name.
  std::map<std::pair<std::string, std::string>, std::pair<std::string, int>> itemSections_;
};

}  // namespace

AuthorMachine ThisMachine() {
  const char* path = std::getenv("PATH");
  const std::string searchPath = path != nullptr ? path : "";
  AuthorMachine m;
  m.terminal = !TerminalCommands({"/bin/true"}, "", searchPath, "").empty();
  m.opener = OnPath("xdg-open", searchPath);
  return m;
}

bool Report::Fails() const {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return !f.note; });
}

Report CheckFolder(const std::string& folder, const CheckSetup& setup) {
  std::error_code ec;
  Report unreadable;
  unreadable.readable = false;
  if (!fs::is_directory(folder, ec) || ec) return unreadable;
  fs::directory_iterator probe(folder, ec);
  if (ec) return unreadable;
  // Absolute, so that targets resolve as they do from the launcher's own folder.
  std::string root = fs::absolute(folder, ec).lexically_normal().string();
  if (root.empty() || root.back() != '/') root += '/';
  Report report;
  try {
    report = Walker(root, setup, setup.window.surface, setup.window.describe, setup.shown).Run();
  } catch (const std::bad_alloc&) {
    report = Report();
    report.outOfMemory = true;
  }
  if (report.outOfMemory || setup.windowsWindow.surface == nullptr || !report.geometryChecked) {
    return report;
  }
  // The exe's window, of its own picture's size: what differs there is its own.
  std::vector<Finding> windows;
  try {
    windows = Walker(root, setup, setup.windowsWindow.surface, setup.windowsWindow.describe, {})
                  .GeometryOnly();
  } catch (const std::bad_alloc&) {
    Report failed;
    failed.outOfMemory = true;
    return failed;
  }
  std::set<std::tuple<std::string, int, std::string>> onLinux;
  for (const Finding& f : report.findings) onLinux.emplace(f.file, f.line, f.text);
  const std::string window = "in brenvale.exe's " +
                             std::to_string(setup.windowsWindow.surface->ClientWidth()) + " by " +
                             std::to_string(setup.windowsWindow.surface->ClientHeight()) +
                             " window (the Windows launcher's picture): ";
  for (Finding& f : windows) {
    if (onLinux.count({f.file, f.line, f.text}) != 0) continue;
    if (f.file == "brenvale" && f.line == 0) f.file = "brenvale.exe";
    f.text = window + f.text;
    report.findings.push_back(std::move(f));
  }
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return a.file != b.file ? a.file < b.file : a.line < b.line;
                   });
  return report;
}

Report CheckFolder(const std::string& folder, FormSurface* surface,
                   const DescriptionMeasure& describe, const MenuShown& shown) {
  CheckSetup setup;
  setup.window = {surface, describe};
  setup.shown = shown;
  return CheckFolder(folder, setup);
}

}  // namespace brenvale

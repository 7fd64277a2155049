// The checker's walk: every menu reachable from "MainMenu" of "setup.ini",
// through sub-menu links within a file and language lines and '#' links
// across files, each pair of setup file and menu visited once. Every menu is
// loaded by TMainForm itself, so the model is what the launcher would show;
// the rules (Rules.cpp) say what is wrong with it.
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

#include "Mains.h"
#include "checker/Checker.h"
#include "checker/Rules.h"
#include "menu/Geometry.h"
#include "menu/Link.h"
#include "menu/NullSurface.h"
#include "menu/Text.h"
#include "platform/posix/OpenPlan.h"
#include "platform/posix/Paths.h"
#include "platform/posix/SetupFiles.h"

namespace fs = std::filesystem;

namespace brenvale {
namespace {

// A folder with more menus than this is cut short, with a finding that says so.
constexpr std::size_t kMaxMenus = 20000;

// A file's exec bit as the people who get the medium will see it; a file
// that cannot be looked at has nothing to report.
ExecBit ExecBitOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ExecBit::Kept;
  return ExecBitOnMedium(FileSystemOf(path), st.st_mode);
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
    auto [it, fresh] = files_.try_emplace(path);
    if (fresh) it->second = ReadSetupFile(path);
    return it->second;
  }
  std::string PathOf(const std::string& name) const { return disk_.PathOf(name); }

 private:
  DiskSetupSource disk_;
  std::map<std::string, std::shared_ptr<const IniFile>> files_;
};

class Walker {
 public:
  Walker(std::string folder, FormSurface* surface, const DescriptionMeasure& describe,
         const MenuShown& shown)
      : folder_(std::move(folder)),
        measured_(surface != nullptr && describe),
        surface_(surface != nullptr ? surface : &blind_),
        describe_(describe),
        shown_(shown),
        setupFiles_(folder_),
        // The Linux launcher's reading: LinuxLink before Link.
        form_(*surface_, shell_, setupFiles_, folder_, std::string(), std::string(kLinuxLinkKey)) {}

  Report Run() {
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
    for (const auto& [file, ini] : files_) CheckFile(file, *ini);
    if (measured_) rules::CutHotspots(findings_, Window());
    report_.findings = std::move(findings_).Sorted();
    for (Finding& f : report_.findings) Locate(f);
    return std::move(report_);
  }

 private:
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

  // The connector line that HighlightLabel draws from a label: from 16 pixels
  // right of it, at its middle, to the vertical line.
  static LabelBox Connector(const LabelBox& label) {
    const int left = label.left + label.width + geometry::kConnectorGap;
    return {left, label.top + label.height / 2, geometry::kVertLine.left - left,
            look::kLineThickness};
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
    for (const IniIgnoredLine& l : ini.ignored()) {
      if (l.why == IniIgnoredLine::Why::DuplicateSection && l.line > s.line && l.line <= f.line) {
        return;
      }
    }
    f.section = std::string(s.name);
    const std::string folded = FoldCase(s.name);
    if (const auto item = itemSections_.find({f.file, folded}); item != itemSections_.end()) {
      f.menu = item->second.first;
      f.item = item->second.second;
      return;
    }
    // A section no menu showed ([MainMenu7] after a gap): the reached menu
    // whose name it continues with digits alone, the longest such.
    for (const std::string& menu : reached_[f.file]) {
      const std::string prefix = FoldCase(menu);
      if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0 ||
          folded.find_first_not_of("0123456789", prefix.size()) != std::string::npos ||
          menu.size() <= f.menu.size()) {
        continue;
      }
      f.menu = menu;
      const std::string number = folded.substr(prefix.size());
      f.item = number.size() < 6 ? std::stoi(number) : -1;
    }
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

  // The section whose Title key gives the menu its title: the first among its
  // items; empty when none has one.
  static std::string TitleSection(const IniFile& ini, const std::string& menu) {
    for (std::size_t i = 0;; ++i) {
      const std::string section = menu + std::to_string(i);
      if (ini.ReadString(section, "Caption").empty()) return {};
      if (!ini.ReadString(section, "Title").empty()) return section;
    }
  }
  static int TitleLine(const IniFile& ini, const std::string& menu) {
    const std::string section = TitleSection(ini, menu);
    return section.empty() ? LineOf(ini, menu + "0", "Caption") : LineOf(ini, section, "Title");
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
        plan = PlanOpen(meaning.target, folder_);
        // What Linux does where the medium's recipients find no exec bit.
        ExecBit bit = ExecBit::Kept;
        if (forLinux &&
            (plan.kind == OpenPlan::Kind::Program || plan.kind == OpenPlan::Kind::ShellScript ||
             plan.head != OpenPlan::Head::Other)) {
          bit = ExecBitOf(plan.path);
          if (bit == ExecBit::LostOnFat) plan = PlanOpen(meaning.target, folder_, false);
        }
        p.target = plan.kind == OpenPlan::Kind::Address ? plan.path : Relative(plan.path);
        p.opens = forLinux ? OpensOnLinux(plan) : OpensOnWindows(plan);
        if (plan.kind != OpenPlan::Kind::Missing && plan.kind != OpenPlan::Kind::Address) {
          rules::OutsideTheMedium(findings_, at, where, link, WayOut(link, plan.path));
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
        break;
      }
    }
    return p;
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
    if (!here.ReadString(menu + "0", "Caption").empty()) {
      rules::MenuMissingThere(findings_, at, where, rel, menu, File(rel));
    }
    Enqueue(name, menu);
    return rel;
  }

  void CheckFile(const std::string& rel, const IniFile& ini) {
    rules::IgnoredLines(findings_, rel, ini);
    rules::CutValues(findings_, rel, ini);
    rules::Utf16File(findings_, rel, ini);
    rules::LanguageNamesDifferingInCase(findings_, rel, ini);
    rules::NoWayBack(findings_, rel, ini, files_.size());
    if (plainFiles_.count(rel) != 0) rules::MissingExitTranslation(findings_, rel, ini, files_);
    rules::UnreadSections(findings_, rel, ini, reached_[rel], read_[rel]);
  }

  const std::string folder_;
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

Report CheckFolder(const std::string& folder, FormSurface* surface,
                   const DescriptionMeasure& describe, const MenuShown& shown) {
  std::error_code ec;
  Report unreadable;
  unreadable.readable = false;
  if (!fs::is_directory(folder, ec) || ec) return unreadable;
  fs::directory_iterator probe(folder, ec);
  if (ec) return unreadable;
  // Absolute, so that targets resolve as they do from the launcher's own folder.
  std::string root = fs::absolute(folder, ec).lexically_normal().string();
  if (root.empty() || root.back() != '/') root += '/';
  return Walker(root, surface, describe, shown).Run();
}

}  // namespace brenvale

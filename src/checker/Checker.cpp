// Walks every menu reachable from "MainMenu" of "setup.ini": sub-menu links
// within a file, language lines and '#' links across files, each pair of
// setup file and menu visited once. Every menu is loaded by TMainForm itself,
// so what is reported is what the launcher would show.
#include "checker/Checker.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "Mains.h"
#include "menu/Geometry.h"
#include "menu/IniFile.h"
#include "menu/NullSurface.h"
#include "platform/posix/DesktopOpener.h"
#include "platform/posix/Paths.h"
#include "platform/posix/SetupFiles.h"

namespace fs = std::filesystem;

namespace brenvale {
namespace {

using geometry::kWindowHeight;
using geometry::kWindowWidth;
constexpr int kDescriptionWidth = geometry::kDescription.width;
constexpr int kDescriptionHeight = geometry::kDescription.height;
// A folder with more menus than this is cut short, with a finding that says so.
constexpr std::size_t kMaxMenus = 20000;

// Nothing is ever opened: the walk activates nothing.
class NoShell : public Shell {
 public:
  int Open(const std::string&, const std::string&) override { return kOpenOk; }
};

// A blank followed by '-' or '/' and a letter, as in "setup.exe /S" or "run -q".
bool LooksLikeSwitch(const std::string& link) {
  for (std::size_t i = 0; i + 2 < link.size(); ++i) {
    const char c = link[i + 2];
    if ((link[i] == ' ' || link[i] == '\t') && (link[i + 1] == '-' || link[i + 1] == '/') &&
        ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return true;
    }
  }
  return false;
}

std::string Quote(const std::string& s) {
  return "\xE2\x80\x9C" + s + "\xE2\x80\x9D";
}

// Each setup file read and parsed once per walk, by the path its name leads to.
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
  Walker(std::string folder, FormSurface* surface, const DescriptionMeasure& describe)
      : folder_(std::move(folder)),
        measured_(surface != nullptr && describe),
        surface_(surface != nullptr ? surface : &blind_),
        describe_(describe),
        setupFiles_(folder_),
        form_(*surface_, shell_, setupFiles_, folder_, std::string()) {}

  Report Run() {
    report_.geometryChecked = measured_;
    Enqueue("setup.ini", "MainMenu");
    while (!queue_.empty()) {
      if (report_.menus.size() >= kMaxMenus) {
        Add("setup.ini", 1,
            "more than " + std::to_string(kMaxMenus) +
                " menus are reachable: the check stopped there");
        break;
      }
      const auto [file, menu] = queue_.front();
      queue_.pop_front();
      Visit(file, menu);
    }
    if (!IsRegularFile(SetupPath("setup.ini"))) {
      Add("setup.ini", 1, "no setup file here: the launcher shows the Exit entry alone");
    }
    for (const auto& [file, ini] : files_) CheckFile(file, ini);
    std::stable_sort(report_.findings.begin(), report_.findings.end(),
                     [](const Finding& a, const Finding& b) {
                       return a.file != b.file ? a.file < b.file : a.line < b.line;
                     });
    report_.findings.erase(std::unique(report_.findings.begin(), report_.findings.end(),
                                       [](const Finding& a, const Finding& b) {
                                         return a.file == b.file && a.line == b.line &&
                                                a.text == b.text;
                                       }),
                           report_.findings.end());
    return std::move(report_);
  }

 private:
  // The setup file as the launcher finds it: behind the folder, '\' as '/', case resolved.
  std::string SetupPath(const std::string& name) const { return setupFiles_.PathOf(name); }
  std::string Relative(const std::string& path) const {
    return path.rfind(folder_, 0) == 0 ? path.substr(folder_.size()) : path;
  }
  void Add(const std::string& file, int line, std::string text) {
    report_.findings.push_back({file, line, std::move(text)});
  }

  void Enqueue(const std::string& setupName, const std::string& menu) {
    const std::string path = SetupPath(setupName);
    if (!IsRegularFile(path)) return;  // reported where the link stands
    if (!visited_.insert({Relative(path), FoldCase(menu)}).second) return;
    queue_.emplace_back(setupName, menu);
  }

  const IniFile& File(const std::string& rel) {
    auto it = files_.find(rel);
    if (it == files_.end()) {
      const auto file = setupFiles_.ReadPath(folder_ + rel);
      it = files_.emplace(rel, file ? *file : IniFile()).first;
    }
    return it->second;
  }

  // Line of a key in a section (first match), else the section's, else 1.
  static int LineOf(const IniFile& ini, const std::string& section, const std::string& key) {
    const IniSection* s = ini.FindSection(section);
    if (s == nullptr) return 1;
    for (const IniKey& k : s->keys) {
      if (EqualsIgnoreCase(k.name, key)) return k.line;
    }
    return s->line;
  }

  LabelBox Box(const EntryLabel& l) const {
    const TSize size = measured_ ? surface_->LabelSize(l.Id) : TSize{};
    return {l.Left, l.Top, size.Width, size.Height};
  }

  void Visit(const std::string& setupName, const std::string& menu) {
    form_.Dispatch([&] { form_.ShowMenu(setupName, menu); });
    const std::string rel = Relative(SetupPath(setupName));
    const IniFile& ini = File(rel);
    reached_[rel].insert(menu);

    MenuModel model;
    model.file = rel;
    model.menu = menu;
    std::vector<std::pair<std::string, LabelBox>> menuBoxes, languageBoxes;
    std::vector<int> boxLines, languageLines;
    const IniSection* languages = ini.FindSection("Languages");

    std::size_t itemIndex = 0;
    for (const EntryLabel& label : form_.Labels()) {
      const LabelBox box = Box(label);
      const TSetupItem* item = form_.ItemOf(label);
      switch (label.Kind) {
        case EntryLabel::Role::Title:
          model.title = CaptionedLabel{label.Caption, box};
          menuBoxes.emplace_back(label.Caption, box);
          boxLines.push_back(LineOf(ini, menu + "0", "Caption"));
          break;
        case EntryLabel::Role::Exit: {
          model.exit = CaptionedLabel{label.Caption, box};
          menuBoxes.emplace_back(label.Caption, box);
          // Its caption's line, or else the last item's section, which it sits below.
          const std::string last = menu + std::to_string(itemIndex == 0 ? 0 : itemIndex - 1);
          boxLines.push_back(!ini.ReadString("Dictionary", "Exit").empty()
                                 ? LineOf(ini, "Dictionary", "Exit")
                                 : LineOf(ini, last, ""));
          break;
        }
        case EntryLabel::Role::Item: {
          const std::string section = menu + std::to_string(label.Index);
          model.items.push_back(Item(rel, ini, section, label.Caption, *item, menu));
          model.items.back().label = box;
          menuBoxes.emplace_back(label.Caption, box);
          boxLines.push_back(LineOf(ini, section, "Caption"));
          Describe(rel, ini, section, item->Description);
          ++itemIndex;
          break;
        }
        case EntryLabel::Role::Language: {
          const std::size_t at = static_cast<std::size_t>(label.Index);
          const int line =
              languages != nullptr && at < languages->keys.size() ? languages->keys[at].line : 1;
          LanguageModel lang;
          lang.name = label.Caption;
          lang.link = item->Link;
          lang.target = FollowLanguage(rel, line, "[Languages] " + label.Caption, item->Link, menu);
          lang.label = box;
          model.languages.push_back(std::move(lang));
          languageBoxes.emplace_back(label.Caption, box);
          languageLines.push_back(line);
          break;
        }
      }
    }

    MarkRead(rel, menu, itemIndex);
    CheckTitles(rel, ini, menu, itemIndex);
    if (measured_) {
      for (std::size_t i = 0; i < menuBoxes.size(); ++i) {
        CheckPlace(rel, boxLines[i], menuBoxes[i].first, menuBoxes[i].second);
        for (const auto& [name, lbox] : languageBoxes) {
          if (Overlap(menuBoxes[i].second, lbox)) {
            Add(rel, boxLines[i],
                Quote(menuBoxes[i].first) + " runs under the language column (" + Quote(name) +
                    ")");
            break;
          }
        }
      }
      for (std::size_t i = 0; i < languageBoxes.size(); ++i) {
        CheckPlace(rel, languageLines[i], languageBoxes[i].first, languageBoxes[i].second);
      }
    }
    // Only a plain menu shows the Exit entry, and only it reads the dictionary.
    if (model.exit) plainFiles_.insert(rel);
    report_.menus.push_back(std::move(model));
  }

  ItemModel Item(const std::string& rel, const IniFile& ini, const std::string& section,
                 const std::string& caption, const TSetupItem& item, const std::string& menu) {
    ItemModel m;
    m.caption = caption;
    m.link = item.Link;
    m.description = item.Description;
    const int line = LineOf(ini, section, "Link");
    const std::string where = "[" + section + "] Link: ";
    const std::string& link = item.Link;
    if (link.empty()) {
      m.kind = "empty";
      Add(rel, line,
          where + "empty: activating " + Quote(caption) + " shows the error " +
              Quote("Range check error."));
    } else if (link[0] == '{') {
      m.kind = "submenu";
      m.target = link.size() > 2 ? link.substr(1, link.size() - 2) : std::string();
      if (link.back() != '}') {
        Add(rel, line,
            where + Quote(link) + " has no closing brace: it opens the menu " + Quote(m.target));
      }
      if (ini.ReadString(m.target + "0", "Caption").empty()) {
        Add(rel, line,
            where + "the menu " + Quote(m.target) + " has no entries (no [" + m.target +
                "0] with a Caption): it shows the Exit entry alone");
      }
      Enqueue(rel, m.target);
    } else if (link[0] == '#') {
      m.kind = "language";
      m.target = FollowLanguage(rel, line, "[" + section + "] Link", link, menu);
    } else {
      m.kind = "shell";
      m.target = ShellTarget(rel, line, where, link);
    }
    return m;
  }

  // A '#' link: the setup file it names, checked, and its menu queued.
  std::string FollowLanguage(const std::string& rel, int line, const std::string& where,
                             const std::string& link, const std::string& menu) {
    const std::string name = link.substr(1, 255);
    const std::string path = SetupPath(name);
    if (!IsRegularFile(path)) {
      Add(rel, line,
          where + ": the setup file " + Quote(name) + " does not exist" +
              (name.empty() ? " (the link names no file)" : ""));
      return name;
    }
    Enqueue(name, menu);
    return Relative(path);
  }

  // What the desktop opener would be handed, checked as it checks it.
  std::string ShellTarget(const std::string& rel, int line, const std::string& where,
                          const std::string& link) {
    if (LooksLikeSwitch(link)) {
      Add(rel, line,
          where + Quote(link) +
              " looks like a program with arguments, but the whole link is one "
              "file name and no arguments are passed");
    }
    if (HasUrlScheme(link)) return link;
    const bool asIs = link.find(':') != std::string::npos;
    std::string written = asIs ? link : folder_ + SlashPath(link);
    if (!written.empty() && written[0] != '/') written = folder_ + written;
    const std::string found = ResolveCase(written);
    if (!PathExists(found)) {
      Add(rel, line,
          where + Quote(link) + " names nothing that exists" +
              (asIs ? " (a link with ':' is taken as it is)" : ""));
    } else if (found != written) {
      Add(rel, line,
          where + Quote(link) + " differs only in letter case from " + Quote(Relative(found)) +
              " (the launcher finds it)");
    }
    return Relative(found);
  }

  void Describe(const std::string& rel, const IniFile& ini, const std::string& section,
                const std::string& text) {
    if (!measured_ || text.empty()) return;
    const TSize need = describe_(text);
    if (need.Width > kDescriptionWidth || need.Height > kDescriptionHeight) {
      Add(rel, LineOf(ini, section, "Description"),
          "[" + section + "] Description: does not fit its " + std::to_string(kDescriptionWidth) +
              " by " + std::to_string(kDescriptionHeight) + " box (needs " +
              std::to_string(need.Width) + " by " + std::to_string(need.Height) +
              "); the rest is cut off");
    }
  }

  static bool Overlap(const LabelBox& a, const LabelBox& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
  }

  void CheckPlace(const std::string& rel, int line, const std::string& caption, const LabelBox& b) {
    const std::string at = " (at " + std::to_string(b.left) + ", " + std::to_string(b.top) + ", " +
                           std::to_string(b.width) + " by " + std::to_string(b.height) + ")";
    if (b.left >= kWindowWidth || b.top >= kWindowHeight || b.left + b.width <= 0 ||
        b.top + b.height <= 0) {
      Add(rel, line,
          Quote(caption) + " lies outside the 400 by 350 window" + at +
              ": only the keyboard reaches it");
    } else if (b.left + b.width > kWindowWidth) {
      Add(rel, line, Quote(caption) + " runs past the window's right edge" + at);
    } else if (b.left < 0 || b.top < 0 || b.top + b.height > kWindowHeight) {
      Add(rel, line, Quote(caption) + " lies partly outside the window" + at);
    }
  }

  void MarkRead(const std::string& rel, const std::string& menu, std::size_t items) {
    // The section without a Caption that ended the menu was read too.
    for (std::size_t i = 0; i <= items; ++i) read_[rel].insert(FoldCase(menu + std::to_string(i)));
  }

  void CheckTitles(const std::string& rel, const IniFile& ini, const std::string& menu,
                   std::size_t items) {
    std::string first;
    for (std::size_t i = 0; i < items; ++i) {
      const std::string section = menu + std::to_string(i);
      const std::string title = ini.ReadString(section, "Title");
      if (title.empty()) continue;
      if (first.empty()) {
        first = section;
      } else {
        Add(rel, LineOf(ini, section, "Title"),
            "[" + section + "] Title: ignored: the menu's title comes from [" + first + "]");
      }
    }
  }

  void CheckFile(const std::string& rel, const IniFile& ini) {
    using Why = IniIgnoredLine::Why;
    for (const IniIgnoredLine& l : ini.ignored()) {
      switch (l.why) {
        case Why::NoEquals:
          Add(rel, l.line, "line ignored: it is no section header and has no '='");
          break;
        case Why::BrokenHeader:
          Add(rel, l.line, "section header without ']': ignored, and so are the keys below it");
          break;
        case Why::DuplicateSection:
          Add(rel, l.line,
              "section repeated: only its first occurrence counts; this one and its "
              "keys are ignored");
          break;
        case Why::OutsideSection:
          Add(rel, l.line, "key before any section header: ignored");
          break;
        case Why::EmptyKeyName:
          Add(rel, l.line, "key without a name: ignored");
          break;
      }
    }

    if (const IniSection* langs = ini.FindSection("Languages")) {
      std::map<std::string, const IniKey*> first;
      for (const IniKey& k : langs->keys) {
        auto [it, fresh] = first.emplace(FoldCase(k.name), &k);
        if (!fresh) {
          Add(rel, k.line,
              "[Languages] " + std::string(k.name) + ": differs only in letter case from " +
                  Quote(std::string(it->second->name)) + ": both switch to " +
                  Quote(std::string(it->second->value)));
        }
      }
    }
    if (files_.size() > 1 && ini.ReadSectionValues("Languages").empty()) {
      Add(rel, 1, "[Languages]: none here: after a switch to this file there is no way back");
    }
    if (plainFiles_.count(rel) != 0 && ini.ReadString("Dictionary", "Exit").empty()) {
      for (const auto& [other, otherIni] : files_) {
        if (other != rel && !otherIni.ReadString("Dictionary", "Exit").empty()) {
          Add(rel, LineOf(ini, "Dictionary", "Exit"),
              "[Dictionary] Exit: missing, so the Exit entry reads " + Quote("Exit") + ", while " +
                  other + " translates it");
          break;
        }
      }
    }

    // Numbered sections of a reached menu that no load ever read. Sections are
    // grouped by the name before their trailing digits, so each menu looks
    // only at its own.
    std::map<std::string, std::vector<const IniSection*>> numbered;
    for (const IniSection& s : ini.sections()) {
      const std::string folded = FoldCase(s.name);
      std::size_t cut = folded.size();
      while (cut > 0 && folded[cut - 1] >= '0' && folded[cut - 1] <= '9') --cut;
      // "Menu12" is item 12 of "Menu", and item 2 of "Menu1": list it under every split.
      for (std::size_t at = cut; at < folded.size(); ++at) {
        numbered[folded.substr(0, at)].push_back(&s);
      }
    }
    for (const std::string& menu : reached_[rel]) {
      auto group = numbered.find(FoldCase(menu));
      if (group == numbered.end()) continue;
      std::size_t items = 0;
      while (read_[rel].count(FoldCase(menu + std::to_string(items + 1))) != 0) ++items;
      const std::string end = menu + std::to_string(items);
      for (const IniSection* s : group->second) {
        if (read_[rel].count(FoldCase(s->name)) != 0) continue;
        const std::string_view number = std::string_view(s->name).substr(menu.size());
        std::string why;
        if (number.size() > 1 && number[0] == '0') {
          why = "item sections are numbered without leading zeros";
        } else if (ini.FindSection(end) != nullptr) {
          why = "[" + end + "] before it has no Caption, which ends the menu";
        } else {
          why = "the numbering stops before it: there is no [" + end + "]";
        }
        Add(rel, s->line, "[" + std::string(s->name) + "]: never read: " + why);
      }
    }
  }

  const std::string folder_;
  const bool measured_;
  NullSurface blind_;  // stands in for the window where there is no display
  NoShell shell_;
  FormSurface* surface_;
  DescriptionMeasure describe_;
  SetupCache setupFiles_;
  TMainForm form_;
  Report report_;

  std::deque<std::pair<std::string, std::string>> queue_;
  std::set<std::pair<std::string, std::string>> visited_;
  std::map<std::string, IniFile> files_;                  // by path relative to the folder
  std::map<std::string, std::set<std::string>> reached_;  // menus shown, by file
  std::map<std::string, std::set<std::string>> read_;     // folded item sections read, by file
  std::set<std::string> plainFiles_;                      // files that showed a plain menu
};

void JsonBox(std::ostringstream& o, const LabelBox& b, bool measured) {
  o << "{\"left\": " << b.left << ", \"top\": " << b.top;
  if (measured) {
    o << ", \"width\": " << b.width << ", \"height\": " << b.height << "}";
  } else {
    o << ", \"width\": null, \"height\": null}";
  }
}

void JsonCaptioned(std::ostringstream& o, const std::optional<CaptionedLabel>& c, bool measured) {
  if (!c) {
    o << "null";
    return;
  }
  o << "{\"caption\": " << JsonString(c->caption) << ", \"label\": ";
  JsonBox(o, c->label, measured);
  o << "}";
}

}  // namespace

std::string JsonString(const std::string& bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "\"";
}

Report CheckFolder(const std::string& folder, FormSurface* surface,
                   const DescriptionMeasure& describe) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec) || ec) {
    Report r;
    r.readable = false;
    return r;
  }
  fs::directory_iterator probe(folder, ec);
  if (ec) {
    Report r;
    r.readable = false;
    return r;
  }
  // Absolute, so that targets resolve as they do from the launcher's own folder.
  std::string root = fs::absolute(folder, ec).lexically_normal().string();
  if (root.empty() || root.back() != '/') root += '/';
  return Walker(root, surface, describe).Run();
}

std::string FormatFindings(const Report& report) {
  std::ostringstream o;
  for (const Finding& f : report.findings) {
    o << f.file << ":" << f.line << ": warning: " << f.text << "\n";
  }
  return o.str();
}

std::string ModelJson(const Report& report) {
  std::ostringstream o;
  const bool m = report.geometryChecked;
  o << "{\n  \"geometry\": " << (m ? "true" : "false") << ",\n  \"menus\": [";
  for (std::size_t i = 0; i < report.menus.size(); ++i) {
    const MenuModel& menu = report.menus[i];
    o << (i ? "," : "") << "\n    {\n      \"file\": " << JsonString(menu.file)
      << ",\n      \"menu\": " << JsonString(menu.menu)
      << ",\n      \"layout\": " << (menu.title ? "\"titled\"" : "\"plain\"")
      << ",\n      \"title\": ";
    JsonCaptioned(o, menu.title, m);
    o << ",\n      \"items\": [";
    for (std::size_t k = 0; k < menu.items.size(); ++k) {
      const ItemModel& it = menu.items[k];
      o << (k ? "," : "") << "\n        {\"caption\": " << JsonString(it.caption)
        << ", \"link\": " << JsonString(it.link)
        << ", \"description\": " << JsonString(it.description)
        << ", \"kind\": " << JsonString(it.kind) << ", \"target\": " << JsonString(it.target)
        << ", \"label\": ";
      JsonBox(o, it.label, m);
      o << "}";
    }
    o << (menu.items.empty() ? "]" : "\n      ]") << ",\n      \"exit\": ";
    JsonCaptioned(o, menu.exit, m);
    o << ",\n      \"languages\": [";
    for (std::size_t k = 0; k < menu.languages.size(); ++k) {
      const LanguageModel& l = menu.languages[k];
      o << (k ? "," : "") << "\n        {\"name\": " << JsonString(l.name)
        << ", \"link\": " << JsonString(l.link) << ", \"target\": " << JsonString(l.target)
        << ", \"label\": ";
      JsonBox(o, l.label, m);
      o << "}";
    }
    o << (menu.languages.empty() ? "]" : "\n      ]") << "\n    }";
  }
  o << (report.menus.empty() ? "]" : "\n  ]") << ",\n  \"findings\": [";
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& f = report.findings[i];
    o << (i ? "," : "") << "\n    {\"file\": " << JsonString(f.file) << ", \"line\": " << f.line
      << ", \"text\": " << JsonString(f.text) << "}";
  }
  o << (report.findings.empty() ? "]" : "\n  ]") << "\n}\n";
  return o.str();
}

std::string SectionJson(const std::string& path, const std::string& section) {
  const std::shared_ptr<const IniFile> file = ReadSetupFile(path);
  const IniFile ini = file ? *file : IniFile();
  std::ostringstream o;
  o << "{\n  \"section\": " << JsonString(section)
    << ",\n  \"found\": " << (ini.FindSection(section) ? "true" : "false") << ",\n  \"keys\": [";
  const SectionValues values = ini.ReadSectionValues(section);
  for (std::size_t i = 0; i < values.size(); ++i) {
    o << (i ? "," : "") << "\n    {\"name\": " << JsonString(values[i].first)
      << ", \"value\": " << JsonString(values[i].second) << "}";
  }
  o << (values.empty() ? "]" : "\n  ]") << "\n}\n";
  return o.str();
}

}  // namespace brenvale

// The checker's rules, one function for each kind of finding. The texts say
// what the launcher will do, in the editors' "file:line: warning:" form;
// those about a whole file have line 0 and no line number.
#include "checker/Rules.h"

#include <sys/stat.h>

#include <algorithm>

#include "checker/Spoken.h"
#include "menu/Geometry.h"
#include "menu/Look.h"
#include "menu/MenuShape.h"
#include "menu/Text.h"
#include "text/Utf8.h"

namespace brenvale {
namespace {

// s is taken as it stands, so a finding may mix the UTF-8 marks with a setup file's bytes in
// another encoding; FormatFindings converts and escapes the whole text when it prints.
std::string Quote(const std::string& s) {
  return "\xE2\x80\x9C" + s + "\xE2\x80\x9D";
}

// Why a file will have no exec bit, and what would keep it.
std::string WithoutExecBit(const std::string& what, ExecBit bit) {
  // Whatever is not LostOnFat reads as a missing bit, so the callers return on Kept before they
  // come here.
  return what + (bit == ExecBit::LostOnFat
                     ? " lies on a FAT file system, which Linux desktops mount without exec bits"
                     : " has no exec bit");
}
std::string KeepingExecBit(ExecBit bit) {
  return bit == ExecBit::LostOnFat
             ? " (exFAT, NTFS and a disc image with Rock Ridge keep the bit)"
             : " (chmod a+x sets it; exFAT, NTFS and a disc image with Rock Ridge keep it)";
}

using rules::SpokenEntry;

// The key a caption comes from and the caption, as a finding about it begins.
std::string SpokenWhere(const SpokenEntry& e) {
  // Each form ends in a blank, so the caller appends its verb directly. A language entry leaves
  // the switch for the return at the end.
  switch (e.kind) {
    case SpokenEntry::Kind::Title:
      return "[" + e.section + "] Title: " + Quote(e.caption) + " ";
    case SpokenEntry::Kind::Item:
      return "[" + e.section + "] Caption: " + Quote(e.caption) + " ";
    case SpokenEntry::Kind::Exit:
      return (e.builtIn ? "the Exit entry " : "[Dictionary] Exit: ") + Quote(e.caption) + " ";
    case SpokenEntry::Kind::Language:
      break;
  }
  return "[Languages] " + e.caption + ": ";  // its key is the caption
}

// The entry as another one's finding names it.
std::string SpokenName(const SpokenEntry& e) {
  switch (e.kind) {
    case SpokenEntry::Kind::Item:
      return Quote(e.caption) + " ([" + e.section + "])";
    case SpokenEntry::Kind::Exit:
      return "the Exit entry " + Quote(e.caption);
    case SpokenEntry::Kind::Language:
      return "the language entry " + Quote(e.caption);
    case SpokenEntry::Kind::Title:
      break;
  }
  return "the title " + Quote(e.caption);
}

bool Overlap(const LabelBox& a, const LabelBox& b) {
  return geometry::Overlap({a.left, a.top, a.width, a.height}, {b.left, b.top, b.width, b.height});
}

// Optimal string alignment distance, ASCII letter case ignored: a swap of
// two neighbours ("Captoin") counts once, as a typist makes it.
std::size_t Distance(std::string_view a, std::string_view b) {
  // at(i, j) is the least number of edits between the first i letters of a and the first j of b;
  // the answer is the corner at(n, m). Time and memory grow with n times m.
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::size_t> d((n + 1) * (m + 1));
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * (m + 1) + j]; };
  auto same = [&](std::size_t i, std::size_t j) {
    return FoldCase(a.substr(i, 1)) == FoldCase(b.substr(j, 1));
  };
  for (std::size_t i = 0; i <= n; ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= m; ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      // The cheapest of dropping a letter of a, adding one of b, or pairing the two, which is free
      // when they are the same but for case.
      at(i, j) = std::min(
          {at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (same(i - 1, j - 1) ? 0 : 1)});
      // The last two letters are the same pair turned round. For "Captoin" and "Caption" at(4, 4)
      // is 0, so at(6, 6) becomes 1 through the swap, where two replacements would give 2.
      if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1)) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(n, m);
}

}  // namespace

// Adds a finding unless its kind already has the same text for the same line, and lists at most
// kMaxFindingsOfAKind of one kind in one file. Those beyond are gathered in over_, one Overflow a
// kind, which Sorted turns into a single finding. Without a kind the text itself is the kind.
void Findings::Put(const std::string& file, int line, std::string text, std::string_view kind,
                   bool note) {
  std::string key = file;
  key += '\n';
  key += kind.empty() ? std::string_view(text) : kind;
  // A run of one kind (a file's ignored lines) is looked up once.
  if (key != lastKey_) {
    lastKept_ = &kept_[key];
    // Cleared with the key: a pointer left from the last kind would count this one's lines there.
    // over_ gets an entry only when the kind is full.
    lastOver_ = nullptr;
    lastKey_ = key;
  }
  Kept& kept = *lastKept_;
  // kept.at holds indexes into list_, which stay right while list_ grows. The scan is short, as a
  // kind has no more of them than the limit.
  for (std::size_t at : kept.at) {
    if (list_[at].line == line && list_[at].text == text) return;
  }
  if (kept.at.size() >= kMaxFindingsOfAKind) {
    if (lastOver_ == nullptr) lastOver_ = &over_[key];
    Overflow& o = *lastOver_;
    // Lines below 0 share bit 0 with findings about the whole file.
    const auto bit = static_cast<std::size_t>(std::max(line, 0));
    if (bit >= o.lines.size()) o.lines.resize(std::max(bit + 1, o.lines.size() * 2));
    // A line counts once in the overflow, whatever its texts, so count is a number of lines.
    if (o.lines[bit]) return;
    o.lines[bit] = true;
    if (o.count++ == 0 || line < o.first.line) {
      o.first.file = file;
      o.first.line = line;
      o.first.text = std::move(text);
      o.first.note = note;
    }
    o.last = std::max(o.last, line);
    return;
  }
  kept.at.push_back(list_.size());
  Finding f;
  f.file = file;
  f.line = line;
  f.text = std::move(text);
  f.note = note;
  list_.push_back(std::move(f));
}

// Hands the list out and leaves the object spent: texts are moved away, and lastOver_ may still
// point into the cleared over_, so no Put may follow.
std::vector<Finding> Findings::Sorted() && {
  for (auto& [key, o] : over_) {
    Finding f = std::move(o.first);
    const std::size_t more = o.count - 1;
    if (more > 0) {
      f.text += " (and " + std::to_string(more) + " more such line" + (more == 1 ? "" : "s") +
                " after it, the last at line " + std::to_string(o.last) +
                ", not listed one by one)";
    }
    list_.push_back(std::move(f));
  }
  over_.clear();
  std::stable_sort(list_.begin(), list_.end(), [](const Finding& a, const Finding& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  // A finding made again (the language column and the dictionary serve every
  // menu of their file) may lie behind others of its line: each text once.
  std::vector<Finding> out;
  out.reserve(list_.size());
  std::set<std::string> lineTexts;
  for (Finding& f : list_) {
    // The sort has put a line's findings side by side, so the set needs to hold only one line's
    // texts at a time. Texts A, B, A on one line give A, B.
    if (!out.empty() && (out.back().file != f.file || out.back().line != f.line)) {
      lineTexts.clear();
    }
    if (lineTexts.insert(f.text).second) out.push_back(std::move(f));
  }
  return out;
}

// On FAT the mode seen here does not count, nor on exFAT and NTFS, which are taken to keep the
// bit; the mode decides only on another file system. There one bit of the three is enough: 0744 is
// Kept, 0644 is Missing.
ExecBit ExecBitOnMedium(MediumFileSystem fileSystem, unsigned mode) {
  switch (fileSystem) {
    case MediumFileSystem::Fat:
      return ExecBit::LostOnFat;
    case MediumFileSystem::ExFat:
    case MediumFileSystem::Ntfs:
      return ExecBit::Kept;
    case MediumFileSystem::Other:
      break;
  }
  return (mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 ? ExecBit::Kept : ExecBit::Missing;
}

// Falls back from the key's line to its section's header and then to 0, the whole file, so a
// finding about a missing key still has a place. Key names match without regard to letter case,
// and the first match wins.
int LineOf(const IniFile& ini, const std::string& section, const std::string& key) {
  const IniSection* s = ini.FindSection(section);
  if (s == nullptr) return 0;
  for (const IniKey& k : s->keys) {
    if (EqualsIgnoreCase(k.name, key)) return k.line;
  }
  return s->line;
}

namespace rules {

void NoSetupFile(Findings& out) {
  out.Add("setup.ini", 0, "no setup file here: the launcher shows the Exit entry alone");
}

// Returns a whole output line instead of adding a finding, and an empty string for a branded
// launcher, so the caller can print the result as it is.
std::string UnbrandedNote(bool branded) {
  if (branded) return {};
  return std::string("brenvale-check: note: brenvale carries no brand: it shows the built-in "
                     "picture and the title \"") +
         look::kDefaultTitle +
         "\"; brand both launchers with brenvale-brand (README, \"Own artwork without a "
         "compiler\")\n";
}

void MissingLauncher(Findings& out, bool forLinux, bool forWindows) {
  // A folder with neither is a folder being written, not a medium yet.
  if (forLinux == forWindows) return;
  // Exactly one of the two is true here, so forLinux means that the Windows launcher is the
  // missing one.
  out.Add("setup.ini", 0,
          forLinux ? "no brenvale.exe beside it: people on Windows cannot open this menu"
                   : "no brenvale beside it: people on Linux cannot open this menu");
}

void MissingLinuxLauncher(Findings& out, bool forPc, bool forArm) {
  if (forPc == forArm) return;
  out.Add("setup.ini", 0,
          forPc ? "no brenvale-arm64 beside it: people on 64-bit ARM Linux (a Raspberry Pi, an "
                  "ARM laptop) cannot open this menu"
                : "no brenvale beside it: people on Linux PCs (x86-64) cannot open this menu");
}

void LauncherWithoutExecBit(Findings& out, const std::string& name, ExecBit bit,
                            bool autorunThere) {
  if (bit == ExecBit::Kept) return;
  // With autorun.sh the menu starts: only opening the launcher itself fails.
  const std::string text =
      WithoutExecBit(name, bit) +
      (autorunThere ? ": people on Linux can start the menu only through autorun.sh, "
                      "not by opening " + name
                    : ": people on Linux cannot start the menu, and there is no "
                      "autorun.sh beside it, the one way it starts without the bit") +
      KeepingExecBit(bit);
  if (autorunThere) {
    out.Note("setup.ini", 0, text);
  } else {
    out.Add("setup.ini", 0, text);
  }
}

void NoexecMount(Findings& out, const std::string& mountPoint) {
  out.Add("setup.ini", 0,
          "the folder lies on a mount with noexec (" + Quote(mountPoint) +
              "): nothing on it starts as a program here, the launcher included, whatever the "
              "exec bits; a medium mounted so fails the same way for its recipients (copy the "
              "folder to a disk, or mount it without noexec)");
}

void LongerThanJoliet(Findings& out, const std::string& path, std::size_t units) {
  // The length is not compared here: the caller has to pass only names above kJolietNameUnits,
  // counted in UTF-16 units, where a character beyond U+FFFF counts as two.
  out.Add(path, 0,
          "its name is " + std::to_string(units) +
              " characters (UTF-16 units) long; a disc "
              "image keeps " +
              std::to_string(kJolietNameUnits) +
              " of them in the Joliet names that Windows reads, so Windows sees the name cut "
              "and a link to it fails there",
          "longer than Joliet");
}

void DamagedExe(Findings& out, const std::string& why) {
  out.Add("brenvale.exe", 0,
          "cannot be read as a Windows program (" + why +
              "): Windows will not start it, and people on Windows cannot open this menu");
}

void BrandsDiffer(Findings& out, TSize linuxPicture, const std::string& linuxTitle,
                  TSize windowsPicture, const std::string& windowsTitle) {
  // A width of 0 or less stands for a size that is not known; beside a known size it still counts
  // as a difference below.
  const auto size = [](TSize s) {
    return s.Width > 0 ? std::to_string(s.Width) + " by " + std::to_string(s.Height)
                       : std::string("of a size that cannot be told");
  };
  std::string what;
  // Only the sizes are compared, so two different pictures of one size bring no finding from this
  // rule.
  if (linuxPicture.Width != windowsPicture.Width || linuxPicture.Height != windowsPicture.Height) {
    what = "its picture is " + size(windowsPicture) + ", brenvale's " + size(linuxPicture);
  }
  if (linuxTitle != windowsTitle) {
    what += std::string(what.empty() ? "" : ", and ") + "its title is " + Quote(windowsTitle) +
            ", brenvale's " + Quote(linuxTitle);
  }
  if (what.empty()) return;
  out.Add("brenvale.exe", 0,
          "carries another brand than brenvale: " + what +
              ": the menu looks different on Windows than on Linux (brenvale-brand brands both "
              "from the same files)");
}

void TooManyMenus(Findings& out, std::size_t limit) {
  out.Add("setup.ini", 0,
          "more than " + std::to_string(limit) + " menus are reachable: the check stopped there");
}

void EmptyLink(Findings& out, Place at, const std::string& where, const std::string& caption,
               const std::string& shown) {
  // The place in where is joined directly and so has to end in its own separator, here and in the
  // rules that quote a link right after it; MissingSetupFile, SetupFileCase and MenuMissingThere
  // put the colon in themselves.
  out.Add(at.file, at.line,
          where + "empty: activating " + Quote(caption) + " shows the error " + Quote(shown));
}

void SubMenuLink(Findings& out, Place at, const std::string& where, const std::string& link,
                 const std::string& menu, const IniFile& ini) {
  // back() needs a link that is not empty. A missing brace and a menu without entries are separate
  // findings, so one link can bring both.
  if (link.back() != '}') {
    out.Add(at.file, at.line,
            where + Quote(link) + " has no closing brace: it opens the menu " + Quote(menu));
  }
  if (!MenuExists(ini, menu)) {
    out.Add(at.file, at.line,
            where + "the menu " + Quote(menu) + " has no entries (no [" + menu +
                "0] with a Caption): it shows the Exit entry alone");
  }
}

void MissingSetupFile(Findings& out, Place at, const std::string& where, const std::string& name) {
  out.Add(at.file, at.line,
          where + ": the setup file " + Quote(name) + " does not exist" +
              (name.empty() ? " (the link names no file)" : ""));
}

void LooksLikeArguments(Findings& out, Place at, const std::string& where,
                        const std::string& link) {
  // A blank followed by '-' or '/' and a letter, as in "setup.exe /S" or "run -q".
  for (std::size_t i = 0; i + 2 < link.size(); ++i) {
    // The loop's bound keeps i + 2 inside the link, and a link under three characters never enters
    // it. In "setup.exe /S" the blank is at 9, the slash at 10 and the letter at 11.
    const char c = link[i + 2];
    if ((link[i] == ' ' || link[i] == '\t') && (link[i + 1] == '-' || link[i + 1] == '/') &&
        IsAsciiLetter(c)) {
      out.Add(at.file, at.line,
              where + Quote(link) +
                  " looks like a program with arguments, but the whole link is one "
                  "file name and no arguments are passed");
      return;
    }
  }
}

void ShellTarget(Findings& out, Place at, const std::string& where, const std::string& link,
                 const OpenPlan& plan, const std::string& shownPath, bool forBoth) {
  if (plan.kind == OpenPlan::Kind::Missing) {
    // Read from the wording of plan.why: the phrase "symbolic link" has to stay in that text for
    // the reason to be shown.
    const bool dangling = plan.why.find("symbolic link") != std::string::npos;
    out.Add(
        at.file, at.line,
        where + Quote(link) + " names nothing that exists" +
            (dangling ? " (it is " + plan.why + ")" : std::string()) +
            (link.find(':') != std::string::npos ? " (a link with ':' is taken as it is)" : ""));
  } else if (plan.letterCaseOnly) {
    out.Add(at.file, at.line,
            where + Quote(link) + " differs only in letter case from " + Quote(shownPath) +
                " (the launcher finds it)");
  }
  // Tested apart from the chain above, so a Windows program written in other letter case gets both
  // findings.
  if (plan.kind != OpenPlan::Kind::Missing && plan.windowsProgram) {
    out.Add(at.file, at.line,
            where + Quote(link) +
                " is a Windows program: on Linux it goes to the desktop, which may not run it" +
                (forBoth ? "; give Linux its own target in LinuxLink" : ""));
  }
}

void OutsideTheMedium(Findings& out, Place at, const std::string& where, const std::string& link,
                      const WayOut& way) {
  using Kind = WayOut::Kind;
  if (way.kind == Kind::Inside) return;
  // What is neither ByPath nor TakenAsIs is worded as a way through a symbolic link; only then are
  // way.through and way.to read.
  const std::string how =
      way.kind == Kind::ByPath ? Quote("..") + " leads out of it"
      : way.kind == Kind::TakenAsIs
          ? "a link with ':' is taken as it is"
          : Quote(way.through) + " is a symbolic link to " + Quote(way.to) + ", outside it";
  out.Add(at.file, at.line,
          where + Quote(link) + " lies outside the medium's folder (" + how +
              "): the medium holds only its folder, so the people who get it will not have it");
}

void LinuxOnlyTarget(Findings& out, Place at, const std::string& where, const std::string& link,
                     const OpenPlan& plan, bool forBoth, const std::string& shown) {
  // A missing target has its finding in ShellTarget; an address or a folder is no program, and a
  // name with a Windows program's suffix is not judged by its head.
  if (plan.kind == OpenPlan::Kind::Missing || plan.kind == OpenPlan::Kind::Address ||
      plan.kind == OpenPlan::Kind::Folder || HasWindowsProgramSuffix(plan.path)) {
    return;
  }
  // A name ending in .sh is a script whatever its first line: Windows has no program for it.
  const char* what = plan.head == OpenPlan::Head::Elf ? "a program for Linux"
                     : plan.head == OpenPlan::Head::Script || IsShellScript({}, plan.path)
                         ? "a script for Linux"
                         : nullptr;
  if (what == nullptr) return;
  out.Add(at.file, at.line,
          where + Quote(link) + " is " + what + ": on Windows it gives " +
              Quote(shown) +
              (forBoth ? "; give Windows its own target in Link and this one in LinuxLink"
                       : "; LinuxLink serves Linux alone, so give Windows its own target here"));
}

void EmptyWindowsLink(Findings& out, Place at, const std::string& where,
                      const std::string& caption, const std::string& shown) {
  out.Add(at.file, at.line,
          where + "empty: on Windows, activating " + Quote(caption) + " shows the error " +
              Quote(shown) + " (LinuxLink serves Linux alone)");
}

void ProgramWithoutExecBit(Findings& out, Place at, const std::string& where,
                           const std::string& link, const OpenPlan& plan, ExecBit bit) {
  if (bit == ExecBit::Kept) return;
  // Started all the same: the recipient meets no failure.
  const bool starts =
      plan.kind == OpenPlan::Kind::ShellScript || plan.kind == OpenPlan::Kind::Program;
  // This text follows the quoted link and ends in "but", since WithoutExecBit goes on with " has
  // no exec bit" or its FAT wording.
  std::string what;
  if (plan.kind == OpenPlan::Kind::ShellScript) {
    what = "is a shell script but";
  } else if (plan.head != OpenPlan::Head::Other) {
    what = "is a program but";
  } else {
    // A file that is neither a shell script nor a program by its head is not started, so the lack
    // of the bit is not reported.
    return;
  }
  // plan.runner is the shell for a shell script and the loader for a program; for the rest the
  // desktop's opener gets the file, and plan.head decides what the text says becomes of it.
  std::string does;
  if (plan.kind == OpenPlan::Kind::ShellScript) {
    does = "the launcher runs it as " + Quote(plan.runner + " " + link) +
           ", in a terminal window where one shows it";
  } else if (plan.kind == OpenPlan::Kind::Program) {
    does = "the launcher starts it through its loader " + Quote(plan.runner);
  } else {
    does = "the launcher does not start it but hands it to the desktop's opener, which " +
           std::string(plan.head == OpenPlan::Head::Script
                           ? "shows the script as text"
                           : "cannot open it (without the bit only a program whose loader is "
                             "here starts)");
  }
  const std::string text =
      where + WithoutExecBit(Quote(link) + " " + what, bit) + ": " + does + KeepingExecBit(bit);
  // A target that starts without the bit brings only a note; one that does not start is a warning.
  if (starts) {
    out.Note(at.file, at.line, text);
  } else {
    out.Add(at.file, at.line, text);
  }
}

void AuthorMachineLacks(Findings& out, Place at, const std::string& where, const std::string& link,
                        const std::string& what) {
  const std::string text =
      what == "terminal"
          ? " is a shell script, which opens in a terminal window, but this machine has no "
            "terminal emulator on PATH: here, in --live, it and every such entry run without "
            "one, unseen (recipients' desktops have their own)"
          : " goes to the desktop's opener, but this machine has no xdg-open on PATH: here, in "
            "--live, nothing opens it or any such entry (recipients' desktops have their own)";
  // The kind leaves the link out, so a file with many such entries reaches the limit of findings
  // as one kind instead of listing each.
  out.Note(at.file, at.line, where + Quote(link) + text, "machine lacks " + what);
}

void SetupFileCase(Findings& out, Place at, const std::string& where, const std::string& name,
                   const std::string& found) {
  out.Add(at.file, at.line,
          where + ": the setup file " + Quote(name) + " differs only in letter case from " +
              Quote(found) + " (the launcher finds it)");
}

void MenuMissingThere(Findings& out, Place at, const std::string& where, const std::string& file,
                      const std::string& menu, const IniFile& there) {
  if (MenuExists(there, menu)) return;
  out.Add(at.file, at.line,
          where + ": " + Quote(file) + " has no menu " + Quote(menu) + " (no [" + menu +
              "0] with a Caption): switching there from this menu shows the Exit entry alone");
}

void CutValues(Findings& out, const std::string& file, const IniFile& ini) {
  for (const IniSection& s : ini.sections()) {
    for (const IniKey& k : s.keys) {
      if (!k.cut) continue;
      // Each text names its own section and key, so the shared kind is what lets the limit take
      // hold in a file with many cut values.
      out.Add(file, k.line,
              "[" + std::string(s.name) + "] " + std::string(k.name) + ": longer than " +
                  std::to_string(kMaxValueBytes) + " bytes: the rest is cut off",
              "cut value");
    }
  }
}

void Utf16File(Findings& out, const std::string& file, const IniFile& ini) {
  const IniFile::Encoding e = ini.encoding();
  // Without a mark the encoding can only be guessed from the text. This case comes ahead of the
  // early return below, which would skip it for a file not known as UTF-16.
  if (const UnmarkedUtf16 u = GuessUnmarkedUtf16(ini.text()); u != UnmarkedUtf16::No) {
    out.Add(file, 0,
            std::string("saved as UTF-16 (") +
                (u == UnmarkedUtf16::LittleEndian ? "little" : "big") +
                "-endian) without a byte-order mark: no line of it can be read; "
                "save it as UTF-8, or as UTF-16 with the mark (Notepad's \"Unicode\")");
  }
  if (e != IniFile::Encoding::Utf16LE && e != IniFile::Encoding::Utf16BE) return;
  out.Add(file, 0,
          std::string("saved as UTF-16 (") + (e == IniFile::Encoding::Utf16LE ? "little" : "big") +
              "-endian, Notepad's \"Unicode\"): read as its UTF-8, which works; "
              "UTF-8 is the usual choice");
}

void DescriptionFit(Findings& out, Place at, const std::string& section, TSize need) {
  const geometry::Rect box = geometry::kDescription;
  if (need.Width <= box.width && need.Height <= box.height) return;
  out.Add(at.file, at.line,
          "[" + section + "] Description: does not fit its " + std::to_string(box.width) + " by " +
              std::to_string(box.height) + " box (needs " + std::to_string(need.Width) + " by " +
              std::to_string(need.Height) + "); the rest is cut off");
}

void Placement(Findings& out, Place at, const std::string& caption, const LabelBox& b,
               TSize window) {
  const int kWindowWidth = window.Width, kWindowHeight = window.Height;
  const std::string where = " (at " + std::to_string(b.left) + ", " + std::to_string(b.top) + ", " +
                            std::to_string(b.width) + " by " + std::to_string(b.height) + ")";
  // The tests go from the worst case down and give one finding at most. In a 640 by 480 window a
  // box at 600, 100 of 60 by 20 ends at x 660 and runs past the right edge.
  if (!geometry::OnScreen({b.left, b.top, b.width, b.height}, kWindowWidth, kWindowHeight)) {
    out.Add(at.file, at.line,
            Quote(caption) + " lies outside the " + std::to_string(kWindowWidth) + " by " +
                std::to_string(kWindowHeight) + " window" + where +
                ": only the keyboard reaches it");
  } else if (b.left + b.width > kWindowWidth) {
    out.Add(at.file, at.line, Quote(caption) + " runs past the window's right edge" + where);
  } else if (b.left < 0 || b.top < 0 || b.top + b.height > kWindowHeight) {
    out.Add(at.file, at.line, Quote(caption) + " lies partly outside the window" + where);
  }
}

void UnderLanguageColumn(Findings& out, Place at, const std::string& caption, const LabelBox& box,
                         const std::vector<std::pair<std::string, LabelBox>>& languages) {
  for (const auto& [name, lbox] : languages) {
    if (Overlap(box, lbox)) {
      out.Add(at.file, at.line,
              Quote(caption) + " runs under the language column (" + Quote(name) + ")");
      return;
    }
  }
}

void UnderDescriptionBox(Findings& out, Place at, const std::string& caption, const LabelBox& box,
                         int item, const std::vector<std::pair<int, std::string>>& described) {
  const geometry::Rect d = geometry::kDescription;
  // The box stays where it is whichever entry is highlighted; only the
  // connector line follows the entry. Menu labels begin left of it.
  const int right = box.left + box.width;
  // A box that only touches the description box, with right equal to d.left, does not count as
  // under it.
  if (box.left >= d.left || right <= d.left || box.top >= d.top + d.height ||
      box.top + box.height <= d.top) {
    return;
  }
  for (const auto& [number, other] : described) {
    if (number == item) continue;
    // Say the description box begins at x 300: a label at 100 that is 230 wide ends at 330, so 30
    // pixels are under the box and 200 fit.
    const int under = right - d.left;
    out.Add(at.file, at.line,
            Quote(caption) + " runs " + std::to_string(under) +
                (under == 1 ? " pixel" : " pixels") +
                " under the description box, which shows when " + Quote(other) +
                " is highlighted: at most " + std::to_string(d.left - box.left) +
                " pixels fit (from its left at " + std::to_string(box.left) + " to the box at " +
                std::to_string(d.left) + ")");
    return;
  }
}

namespace {

std::string Size(int width, int height) {
  return std::to_string(width) + " by " + std::to_string(height);
}

}  // namespace

void CutHotspots(Findings& out, TSize window) {
  struct Spot {
    const char* name;
    geometry::Rect r;
  } spots[] = {{"Shape1", geometry::kShape1}, {"Shape2", geometry::kShape2}};
  std::string remains;
  bool cut = false, reached = false;
  int needWidth = 0, needHeight = 0;
  for (const Spot& s : spots) {
    // The part of the spot inside the picture, never below 0. A spot at 500 that is 100 wide keeps
    // 60 in a picture 560 wide, and 0 rather than -20 in one of 480.
    const int w = std::max(0, std::min(window.Width, s.r.left + s.r.width) - s.r.left);
    const int h = std::max(0, std::min(window.Height, s.r.top + s.r.height) - s.r.top);
    const bool inside = w > 0 && h > 0;
    reached = reached || inside;
    cut = cut || w != s.r.width || h != s.r.height;
    needWidth = std::max(needWidth, s.r.left + s.r.width);
    needHeight = std::max(needHeight, s.r.top + s.r.height);
    remains += std::string(remains.empty() ? "" : "; ") + s.name + " at " +
               std::to_string(s.r.left) + ", " + std::to_string(s.r.top) + ", " +
               Size(s.r.width, s.r.height) +
               (!inside ? " lies wholly outside"
                        : w == s.r.width && h == s.r.height ? " is whole"
                                                            : " keeps " + Size(w, h) + " of it");
  }
  // Silent when both spots are whole and also when neither is in the picture at all; only what
  // lies between is reported.
  if (!reached || !cut) return;
  // The smaller size in the text works from both sides: a width up to Shape1's left leaves Shape1
  // out, and a height up to Shape2's top leaves Shape2 out.
  out.Add("brenvale", 0,
          "the " + Size(window.Width, window.Height) +
              " picture cuts off the hotspots that open the web site: " + remains +
              "; a picture of at least " + Size(needWidth, needHeight) +
              " keeps both whole (one of at most " +
              Size(geometry::kShape1.left, geometry::kShape2.top) + " leaves both out)");
}

void DescriptionCrossings(Findings& out, Place at, const std::string& section,
                          const DescriptionLayout& layout, const LabelBox& connector,
                          const std::vector<std::pair<std::string, LabelBox>>& languages) {
  const geometry::Rect d = geometry::kDescription;
  const int n = static_cast<int>(layout.lines.size());
  // The lines are centred as one block, so the first line's top depends on how many there are.
  int top = geometry::CentredTop(d.top, d.height, layout.lineHeight * n);
  // The connector is reported for the first line it crosses, and each language name once through
  // the set below, so a long text does not repeat the finding line by line.
  bool struck = false;
  std::set<std::string> under;
  for (int i = 0; i < n; ++i, top += layout.lineHeight) {
    // top moves on in the loop's header, so the continue below still counts a skipped line's
    // height.
    const DescriptionLayout::Line& line = layout.lines[static_cast<std::size_t>(i)];
    // Only what the box shows: lines cut off above or below it have a finding of their own.
    if (line.width <= 0 || top < d.top || top + layout.lineHeight > d.top + d.height) continue;
    const LabelBox box{d.left, top, std::min(line.width, d.width), layout.lineHeight};
    const std::string which = "[" + section + "] Description: its line " + std::to_string(i + 1) +
                              ", " + Quote(line.shown) + ", ";
    if (!struck && connector.width > 0 && Overlap(box, connector)) {
      struck = true;
      out.Add(at.file, at.line,
              which + "runs under the connector line, drawn across it at y " +
                  std::to_string(connector.top) + " from x " + std::to_string(connector.left) +
                  " while the entry is highlighted (the text is centred in the box's height: "
                  "a text of fewer or more lines moves it)");
    }
    for (const auto& [name, lbox] : languages) {
      // Overlap comes first: a name enters the set only when it is hit, else a short first line
      // would silence the longer ones after it.
      if (!Overlap(box, lbox) || !under.insert(name).second) continue;
      out.Add(at.file, at.line,
              which + "reaches x " + std::to_string(box.left + box.width) +
                  ", under the language entry " + Quote(name) + " from x " +
                  std::to_string(lbox.left) + ": at most " + std::to_string(lbox.left - d.left) +
                  " pixels of a line fit beside it");
    }
  }
}

void UnreadableCaption(Findings& out, const SpokenEntry& e) {
  // Judged by what the window shows, not by the bytes of the key: a caption of a lone '&' is not
  // empty in the file but shows nothing.
  const std::string shown = ShownCaption(e.caption);
  const Audible audible = AudibleIn(shown);
  if (audible == Audible::kWords) return;
  std::string text = SpokenWhere(e);
  switch (audible) {
    case Audible::kNothing:
      text +=
          "shows no text (a single '&' is a marker and is not shown): a screen reader has "
          "nothing to read";
      break;
    case Audible::kBlanks:
      text += "shows only blanks: a screen reader has nothing to read";
      break;
    default:
      // "&&" shows "&": what is heard is the text shown.
      text += (shown != ToDisplayUtf8(e.caption) ? "shows " + Quote(shown) + ", which has"
                                                 : std::string("has")) +
              " no letter or digit: a screen reader says at most the names of its marks";
      break;
  }
  out.Add(
      e.file, e.line,
      text + (e.kind == SpokenEntry::Kind::Title ? " for the menu's title" : " for this entry"));
}

void CaptionsReadAlike(Findings& out, const std::vector<SpokenEntry>& entries) {
  // What each is heard as, with the first entry heard so.
  std::map<std::u32string, std::size_t> first;
  for (std::size_t j = 0; j < entries.size(); ++j) {
    std::u32string heard = HeardAs(ShownCaption(entries[j].caption));
    // Nothing heard has its own finding (UnreadableCaption).
    if (heard.empty()) continue;
    // emplace keeps the entry already there, so with three alike the second and the third are each
    // reported against the first.
    const auto [it, fresh] = first.emplace(std::move(heard), j);
    if (fresh) continue;
    const SpokenEntry& a = entries[it->second];
    const SpokenEntry& b = entries[j];
    // Language names that differ only in ASCII letter case have a finding of their own.
    if (a.kind == SpokenEntry::Kind::Language && b.kind == SpokenEntry::Kind::Language &&
        EqualsIgnoreCase(a.caption, b.caption)) {
      continue;
    }
    // The later one, unless that is the built-in Exit, which no line holds.
    const SpokenEntry& here = b.builtIn ? a : b;
    // The two swap roles together, so a built-in Exit that comes later is named as the other entry
    // and not as the place.
    const SpokenEntry& other = b.builtIn ? b : a;
    out.Add(here.file, here.line,
            SpokenWhere(here) + "is read the same as " + SpokenName(other) +
                " by a screen reader, whose user cannot tell the two entries apart");
  }
}

void IgnoredTitles(Findings& out, const std::string& file, const IniFile& ini,
                   const std::string& menu, std::size_t items) {
  const std::size_t first = TitleItem(ini, menu);
  if (first == std::string::npos) return;
  // With the title in item 1 of four, items 2 and 3 are looked at; an empty Title there is the
  // same as none.
  for (std::size_t i = first + 1; i < items; ++i) {
    const std::string section = ItemSection(menu, i);
    if (ini.ReadString(section, kTitleKey).empty()) continue;
    out.Add(file, LineOf(ini, section, std::string(kTitleKey)),
            "[" + section + "] Title: ignored: the menu's title comes from [" +
                ItemSection(menu, first) + "]",
            "ignored title");
  }
}

std::string NearestKey(std::string_view key, const std::vector<std::string_view>& known) {
  std::string best;
  std::size_t bestDistance = std::string::npos;
  for (std::string_view k : known) {
    // Near: within two edits, and fewer than half the key's letters.
    const std::size_t d = Distance(key, k);
    // "Captoin" is 1 away from "Caption", and 2 is less than 7. For a four-letter key one edit
    // passes and two do not, as 4 is not less than 4. Of two equally near keys the earlier in
    // known wins.
    if (d <= 2 && d * 2 < k.size() && d < bestDistance) {
      bestDistance = d;
      best = std::string(k);
    }
  }
  return best;
}

// Three outcomes for a key outside the known ones: near to one of them, a warning with the guess;
// else, when the text in others is empty, a warning that lists the known keys; else a note that
// ends in that text. They share one kind, so they fill one limit together.
void UnreadKeys(Findings& out, const std::string& file, const IniSection& section,
                const std::vector<std::string_view>& known, const std::string& reader,
                const std::string& others, bool (*skip)(std::string_view)) {
  const std::string head = "[" + std::string(section.name) + "] ";
  const auto has = [&](std::string_view name) {
    return std::any_of(section.keys.begin(), section.keys.end(),
                       [&](const IniKey& x) { return EqualsIgnoreCase(x.name, name); });
  };
  for (const IniKey& k : section.keys) {
    if (skip != nullptr && skip(k.name)) continue;
    if (std::any_of(known.begin(), known.end(),
                    [&](std::string_view n) { return EqualsIgnoreCase(n, k.name); })) {
      continue;
    }
    // A long name is no misspelling of a short key: the distance is not worked out.
    const std::string near = k.name.size() <= 64 ? NearestKey(k.name, known) : std::string();
    std::string text = head + std::string(k.name) + ": " + reader + " reads no such key";
    if (!near.empty()) {
      text += ", so this line does nothing: did you mean " + Quote(near) + "?";
      // Said only when no true Caption stands in the section: with one, the entry is there all the
      // same.
      if (EqualsIgnoreCase(near, kCaptionKey) && !has(kCaptionKey)) {
        text += " Without a Caption, [" + std::string(section.name) +
                "] is no entry and ends its menu: the sections after it are never read";
      }
      out.Add(file, k.line, text, "unread key");
    } else if (others.empty()) {
      // Three keys read "A, B and C", two "A and B"; the test for the first comes before the one
      // for the last, so a lone key gets no " and ".
      std::string list;
      for (std::size_t i = 0; i < known.size(); ++i) {
        list += std::string(i == 0                  ? ""
                            : i + 1 == known.size() ? " and "
                                                    : ", ") +
                std::string(known[i]);
      }
      out.Add(file, k.line, text + ", so this line does nothing (it reads " + list + ")",
              "unread key");
    } else {
      out.Note(file, k.line, text + "; " + others, "unread key");
    }
  }
}

void CommentLikeValues(Findings& out, const std::string& file, const IniSection& section) {
  for (const IniKey& k : section.keys) {
    const std::size_t at = k.value.find(';');
    // The position is tested against npos and 0 before the character ahead of it is read. In "Play
    // ; start" the ';' is at 5 after a blank and is noted; in "a;b" it follows a letter and is
    // not.
    if (at == std::string_view::npos || at == 0 ||
        (k.value[at - 1] != ' ' && k.value[at - 1] != '\t')) {
      continue;
    }
    out.Note(file, k.line,
             "[" + std::string(section.name) + "] " + std::string(k.name) + ": " +
                 Quote(std::string(k.value.substr(at))) +
                 " looks like a comment, but a ';' starts one only at the beginning of a line: "
                 "the launcher reads the whole " +
                 Quote(std::string(k.value)) + " as the value",
             "comment in value");
  }
}

void IgnoredLines(Findings& out, const std::string& file, const IniFile& ini) {
  using Why = IniIgnoredLine::Why;
  // The texts hold nothing of the line itself, so each reason is a kind of its own without being
  // named, and a long run of such lines falls under the limit.
  for (const IniIgnoredLine& l : ini.ignored()) {
    switch (l.why) {
      case Why::NoEquals:
        out.Add(file, l.line, "line ignored: it is no section header and has no '='");
        break;
      case Why::BrokenHeader:
        out.Add(file, l.line,
                "line begins with '[' but has no ']': it is no section header, and the keys "
                "below it stay in the section above");
        break;
      case Why::DuplicateSection:
        out.Add(file, l.line,
                "section repeated: only its first occurrence counts; this one and its "
                "keys are ignored");
        break;
      case Why::OutsideSection:
        out.Add(file, l.line, "key before any section header: ignored");
        break;
      case Why::EmptyKeyName:
        out.Add(file, l.line, "key without a name: ignored");
        break;
    }
  }
}

void LanguageNamesDifferingInCase(Findings& out, const std::string& file, const IniFile& ini) {
  const IniSection* langs = ini.FindSection("Languages");
  if (langs == nullptr) return;
  std::map<std::string, const IniKey*> first;
  for (const IniKey& k : langs->keys) {
    // The first spelling stays in the map, so a third is compared with it too, and the value shown
    // is that of the first key.
    auto [it, fresh] = first.emplace(FoldCase(k.name), &k);
    if (!fresh) {
      out.Add(file, k.line,
              "[Languages] " + std::string(k.name) + ": differs only in letter case from " +
                  Quote(std::string(it->second->name)) + ": both switch to " +
                  Quote(std::string(it->second->value)));
    }
  }
}

void NoWayBack(Findings& out, const std::string& file, const IniFile& ini, std::size_t files) {
  // With one setup file there is no switch to come back from. The empty key given to LineOf
  // matches no line, as keys without a name are ignored, so it yields the header's line, or 0
  // without a section.
  if (files > 1 && ini.ReadSectionValues("Languages").empty()) {
    // An empty [Languages] section is where the lines would go; else the file.
    out.Add(file, LineOf(ini, "Languages", ""),
            "[Languages]: none here: after a switch to this file there is no way back");
  }
}

void MissingExitTranslation(Findings& out, const std::string& file, const IniFile& ini,
                            const std::map<std::string, const IniFile*>& files) {
  if (!ini.ReadString("Dictionary", "Exit").empty()) return;
  for (const auto& [other, otherIni] : files) {
    // Files are taken in the map's order, by name: the first other one that translates Exit is
    // named and ends the search. If none does, nothing is reported.
    if (other != file && !otherIni->ReadString("Dictionary", "Exit").empty()) {
      out.Add(file, LineOf(ini, "Dictionary", "Exit"),
              "[Dictionary] Exit: missing, so the Exit entry reads " + Quote("Exit") + ", while " +
                  other + " translates it");
      return;
    }
  }
}

void UnreadSections(Findings& out, const std::string& file, const IniFile& ini,
                    const std::set<std::string>& menus, const std::set<std::string>& readFolded) {
  // Sections are grouped by the name before their trailing digits, so each
  // menu looks only at its own.
  std::map<std::string, std::vector<const IniSection*>> numbered;
  for (const IniSection& s : ini.sections()) {
    const std::string folded = FoldCase(s.name);
    // Becomes the position of the first trailing digit: 4 in "menu12". A name without such digits
    // leaves it at the end, and the section joins no group.
    std::size_t cut = folded.size();
    while (cut > 0 && folded[cut - 1] >= '0' && folded[cut - 1] <= '9') --cut;
    // "Menu12" is item 12 of "Menu", and item 2 of "Menu1": list it under every split.
    for (std::size_t at = cut; at < folded.size(); ++at) {
      numbered[folded.substr(0, at)].push_back(&s);
    }
  }
  for (const std::string& menu : menus) {
    auto group = numbered.find(FoldCase(menu));
    if (group == numbered.end()) continue;
    std::size_t items = 0;
    while (readFolded.count(FoldCase(menu + std::to_string(items + 1))) != 0) ++items;
    const std::string end = menu + std::to_string(items);
    for (const IniSection* s : group->second) {
      if (readFolded.count(FoldCase(s->name)) != 0) continue;
      // The group's name is the menu's name folded and its sections go on with digits alone, so
      // cutting menu.size() letters leaves the item's number, at least one digit.
      const std::string_view number = std::string_view(s->name).substr(menu.size());
      std::string why;
      // "0" alone is the first item and passes; "05" is longer than one digit and starts with 0,
      // so it can never match a number made by to_string.
      if (number.size() > 1 && number[0] == '0') {
        why = "item sections are numbered without leading zeros";
      } else if (ini.FindSection(end) != nullptr) {
        why = "[" + end + "] before it has no Caption, which ends the menu";
      } else {
        why = "the numbering stops before it: there is no [" + end + "]";
      }
      out.Add(file, s->line, "[" + std::string(s->name) + "]: never read: " + why, "never read");
    }
  }
}

}  // namespace rules
}  // namespace brenvale

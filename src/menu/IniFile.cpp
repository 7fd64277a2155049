// Setup file reader. One pass over the bytes builds every section, so a menu
// of n item sections costs O(n) to load instead of one file read per section.
#include "menu/IniFile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace brenvale {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char FoldChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view CleanValue(std::string_view raw) {
  std::string_view v = Trim(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  if (v.size() > kMaxValueBytes) v = v.substr(0, kMaxValueBytes);
  return v;
}

// Sections of up to this many keys are looked up by scanning; longer ones by hash.
constexpr std::size_t kScanLimit = 16;

}  // namespace

std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldChar(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

std::size_t IniFile::FoldHash::operator()(std::string_view s) const {
  // FNV-1a over the folded bytes, in 64 bits whatever the width of size_t.
  std::uint64_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(FoldChar(c))) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

bool IniFile::FoldEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualsIgnoreCase(a, b);
}

IniFile IniFile::Parse(std::string_view input) {
  return Build(std::make_shared<const std::string>(input));
}

IniFile IniFile::Build(std::shared_ptr<const std::string> data) {
  IniFile ini;
  ini.loaded_ = true;
  ini.bytes_ = std::move(data);
  std::string_view bytes = *ini.bytes_;
  // Sections are about this far apart in setup files; fewer rehashes for big menus.
  ini.index_.reserve(bytes.size() / 64 + 8);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

  // Where key lines go: a section, or nowhere (before the first header, under a
  // repeated or broken header).
  constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
  std::size_t current = kNowhere;
  bool seenHeader = false;  // keys under a broken or repeated header are that header's finding
  int lineNo = 1;
  std::size_t pos = 0;
  const std::size_t n = bytes.size();
  while (pos < n) {
    std::size_t end = pos;
    while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    const std::string_view line = bytes.substr(pos, end - pos);
    const std::string_view body = Trim(line);

    auto ignore = [&](IniIgnoredLine::Why why) {
      ini.ignored_.push_back({lineNo, why, std::string(line)});
    };

    if (body.empty() || body.front() == ';') {
      // blank line or comment
    } else if (body.front() == '[') {
      seenHeader = true;
      const std::size_t close = body.find(']');
      if (close == std::string_view::npos) {
        ignore(IniIgnoredLine::Why::BrokenHeader);
        current = kNowhere;
      } else {
        const std::string_view name = Trim(body.substr(1, close - 1));
        const bool fresh = ini.index_.emplace(name, ini.sections_.size()).second;
        if (fresh) {
          current = ini.sections_.size();
          ini.sections_.push_back({name, lineNo, {}});
        } else {
          ignore(IniIgnoredLine::Why::DuplicateSection);
          current = kNowhere;
        }
      }
    } else {
      const std::size_t eq = body.find('=');
      if (eq == std::string_view::npos) {
        ignore(IniIgnoredLine::Why::NoEquals);
      } else if (Trim(body.substr(0, eq)).empty()) {
        ignore(IniIgnoredLine::Why::EmptyKeyName);
      } else if (current == kNowhere) {
        if (!seenHeader) ignore(IniIgnoredLine::Why::OutsideSection);
      } else {
        ini.sections_[current].keys.push_back(
            {Trim(body.substr(0, eq)), CleanValue(body.substr(eq + 1)), lineNo});
      }
    }

    // A run of CR and LF characters ends one line; count LFs (or lone CRs) for
    // line numbers so that editors' numbering matches.
    pos = end;
    while (pos < n && (bytes[pos] == '\r' || bytes[pos] == '\n')) {
      if (bytes[pos] == '\n' || pos + 1 >= n || bytes[pos + 1] != '\n') ++lineNo;
      ++pos;
    }
  }
  return ini;
}

IniFile IniFile::Load(const std::string& path) {
  std::error_code ec;
  // Only a regular file is read: a folder, a FIFO or a device named like the
  // setup file must neither fail loudly nor block the launcher.
  if (!std::filesystem::is_regular_file(path, ec)) return IniFile();
  // C stdio, not iostreams: a read error (a scratched disc) must give an empty
  // file, and libstdc++'s filebuf throws from underflow on EIO.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return IniFile();
  std::string bytes;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return IniFile();
  return Build(std::make_shared<const std::string>(std::move(bytes)));
}

const IniSection* IniFile::FindSection(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &sections_[it->second];
}

void IniFile::ReadSection(std::string_view section, SectionView& out) const {
  out.clear();
  const IniSection* s = FindSection(section);
  if (s == nullptr) return;

  // Each name is looked up again by name, so the first key of a name wins.
  std::unordered_map<std::string_view, std::string_view, FoldHash, FoldEqual> first;
  if (s->keys.size() > kScanLimit) {
    for (const IniKey& k : s->keys) first.emplace(k.name, k.value);
  }
  auto lookup = [&](std::string_view name) -> std::string_view {
    if (s->keys.size() > kScanLimit) {
      auto it = first.find(name);
      return it == first.end() ? std::string_view() : it->second;
    }
    for (const IniKey& k : s->keys) {
      if (EqualsIgnoreCase(k.name, name)) return k.value;
    }
    return std::string_view();
  };

  std::size_t used = 0;
  for (const IniKey& k : s->keys) {
    if (used + k.name.size() + 1 + 1 <= kKeyListBytes) {
      used += k.name.size() + 1;
      out.emplace_back(k.name, lookup(k.name));
      continue;
    }
    // The list is full: this name arrives cut short, if at all, and is the last.
    const std::size_t room = kKeyListBytes - used - 2;
    if (room > 0) {
      const std::string_view cut = k.name.substr(0, room);
      out.emplace_back(cut, lookup(cut));
    }
    break;
  }
}

SectionValues IniFile::ReadSectionValues(std::string_view section) const {
  SectionView view;
  ReadSection(section, view);
  SectionValues out;
  out.reserve(view.size());
  for (const auto& [name, value] : view) out.emplace_back(name, value);
  return out;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key) const {
  const IniSection* s = FindSection(section);
  if (s == nullptr) return std::string();
  for (const IniKey& k : s->keys) {
    if (EqualsIgnoreCase(k.name, key)) return std::string(k.value);
  }
  return std::string();
}

std::string ValueOf(const SectionValues& values, std::string_view name) {
  for (const auto& [k, v] : values) {
    if (EqualsIgnoreCase(k, name)) return v;
  }
  return std::string();
}

std::string_view ValueOf(const SectionView& values, std::string_view name) {
  for (const auto& [k, v] : values) {
    if (EqualsIgnoreCase(k, name)) return v;
  }
  return std::string_view();
}

}  // namespace brenvale

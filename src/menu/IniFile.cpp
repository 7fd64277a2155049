// Setup file reader. One pass over the bytes builds every section, so a menu
// of n item sections costs O(n) to load instead of one file read per section.
#include "menu/IniFile.h"

#include "text/Case.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brenvale {
namespace {

// Ctrl-Z counts too: files copied from old CD-ROMs end with the DOS end-of-file byte.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

IniKey MakeKey(std::string_view name, std::string_view raw, int line) {
  std::string_view v = Trim(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  const bool cut = v.size() > kMaxValueBytes;
  if (cut) v = v.substr(0, kMaxValueBytes);
  return {name, v, line, cut};
}

// Sections of up to this many keys are looked up by scanning; longer ones by hash.
constexpr std::size_t kScanLimit = 16;

}  // namespace

std::size_t IniFile::FoldHash::operator()(std::string_view s) const {
  // FNV-1a over the folded bytes, in 64 bits whatever the width of size_t.
  std::uint64_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(FoldAscii(c))) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

bool IniFile::FoldEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualsIgnoreCase(a, b);
}

IniFile IniFile::Parse(std::string_view input) {
  return ParseOwned(std::string(input));
}

IniFile IniFile::ParseOwned(std::string bytes) {
  // Notepad's "Unicode" is UTF-16 with a byte-order mark: read it as its UTF-8.
  Encoding encoding = Encoding::Bytes;
  const std::string_view raw = bytes;
  if (raw.substr(0, 2) == "\xFF\xFE" || raw.substr(0, 2) == "\xFE\xFF") {
    const bool bigEndian = raw[0] == '\xFE';
    encoding = bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE;
    // An unpaired surrogate or an odd last byte becomes U+FFFD, so no text
    // is silently dropped.
    std::string utf8 = Utf16BytesToUtf8(raw.substr(2), bigEndian);
    bytes = std::move(utf8);
  } else if (raw.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding = Encoding::Utf8Bom;
  }
  IniFile ini = Build(std::make_shared<const std::string>(std::move(bytes)));
  ini.encoding_ = encoding;
  return ini;
}

IniFile IniFile::Build(std::shared_ptr<const std::string> data) {
  IniFile ini;
  ini.bytes_ = std::move(data);
  std::string_view bytes = *ini.bytes_;
  // Every header holds a '[' and every key an '=', each on a line of its own:
  // counting them first sizes the lists once, so a big file is not copied
  // again and again as they grow, and a hostile one reserves no more than its
  // lines could fill.
  const auto count = [&](char c) {
    std::size_t n = 0;
    for (const char *p = bytes.data(), *end = p + bytes.size();
         (p = static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p))));
         ++p) {
      ++n;
    }
    return n;
  };
  const std::size_t lines = count('\n') + count('\r') + 1;
  const std::size_t headers = std::min(count('['), lines);
  const std::size_t equals = std::min(count('='), lines);
  ini.sections_.reserve(headers);
  std::size_t slots = 16;
  while (slots < 2 * headers) slots *= 2;
  ini.index_.assign(slots, 0);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a UTF-8 byte-order mark

  std::vector<IniKey> keys;
  keys.reserve(equals);
  std::vector<std::size_t> firstKey;  // where each section's run begins in `keys`
  firstKey.reserve(headers);

  // Where key lines go: a section, or nowhere (before the first header, under a
  // repeated header).
  constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
  std::size_t current = kNowhere;
  bool seenHeader = false;  // keys under a repeated header are that header's finding
  int lineNo = 1;
  std::size_t pos = 0;
  const std::size_t n = bytes.size();
  while (pos < n) {
    std::size_t end = pos;
    while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    const std::string_view line = bytes.substr(pos, end - pos);
    const std::string_view body = Trim(line);

    auto ignore = [&](IniIgnoredLine::Why why) { ini.ignored_.push_back({lineNo, why}); };

    // A '[' line runs to its last ']'; one without any ']' is no header but
    // an ordinary line, so the section above goes on.
    const std::size_t close =
        !body.empty() && body.front() == '[' ? body.rfind(']') : std::string_view::npos;
    if (body.empty() || body.front() == ';') {
      // blank line or comment
    } else if (close != std::string_view::npos) {
      seenHeader = true;
      const std::string_view name = Trim(body.substr(1, close - 1));
      ini.sections_.push_back({name, lineNo, {}});
      if (ini.IndexNewest()) {
        current = ini.sections_.size() - 1;
        firstKey.push_back(keys.size());
      } else {
        ini.sections_.pop_back();
        ignore(IniIgnoredLine::Why::DuplicateSection);
        current = kNowhere;
      }
    } else {
      // Kept for the authoring tools: a header that lost its ']' is a likely slip.
      if (body.front() == '[') ignore(IniIgnoredLine::Why::BrokenHeader);
      const std::size_t eq = body.find('=');
      if (eq == std::string_view::npos) {
        if (body.front() != '[') ignore(IniIgnoredLine::Why::NoEquals);
      } else if (Trim(body.substr(0, eq)).empty()) {
        ignore(IniIgnoredLine::Why::EmptyKeyName);
      } else if (current == kNowhere) {
        if (!seenHeader) ignore(IniIgnoredLine::Why::OutsideSection);
      } else {
        // A section's keys follow its header, so they form one run of the list.
        keys.push_back(MakeKey(Trim(body.substr(0, eq)), body.substr(eq + 1), lineNo));
        ++ini.sections_[current].keys.count_;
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
  auto all = std::make_shared<const std::vector<IniKey>>(std::move(keys));
  for (std::size_t k = 0; k < ini.sections_.size(); ++k) {
    ini.sections_[k].keys.first_ = all->data() + firstKey[k];
  }
  ini.keys_ = std::move(all);
  return ini;
}

bool IniFile::IndexNewest() {
  // Past 2^32 - 1 sections a position no longer fits a slot: such a header is
  // passed over like a repeated one (a file of many gigabytes).
  if (sections_.size() >= 0xFFFFFFFFu) return false;
  if (2 * (indexed_ + 1) > index_.size()) GrowIndex();
  const std::string_view name = sections_.back().name;
  const auto hash = static_cast<std::uint32_t>(FoldHash()(name));
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = index_[i];
    if (slot == 0) {
      index_[i] = (static_cast<std::uint64_t>(hash) << 32) | sections_.size();
      ++indexed_;
      return true;
    }
    if ((slot >> 32) == hash && EqualsIgnoreCase(sections_[(slot & 0xFFFFFFFFu) - 1].name, name)) {
      return false;
    }
  }
}

void IniFile::GrowIndex() {
  std::vector<std::uint64_t> old(index_.size() * 2, 0);
  old.swap(index_);
  const std::size_t mask = index_.size() - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0) continue;
    std::size_t i = (slot >> 32) & mask;
    while (index_[i] != 0) i = (i + 1) & mask;
    index_[i] = slot;
  }
}

const IniSection* IniFile::FindSection(std::string_view name) const {
  if (index_.empty()) return nullptr;  // a default-made file
  const auto hash = static_cast<std::uint32_t>(FoldHash()(name));
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = index_[i];
    if (slot == 0) return nullptr;
    const IniSection& s = sections_[(slot & 0xFFFFFFFFu) - 1];
    if ((slot >> 32) == hash && EqualsIgnoreCase(s.name, name)) return &s;
  }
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

// Setup file reader. One pass over the bytes builds every section, so a menu
// of n item sections costs O(n) to load instead of one file read per section.
#include "menu/IniFile.h"

#include "text/Case.h"
#include "text/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <random>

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

// Where a value longer than kMaxValueBytes is cut: there, or, where a UTF-8
// character straddles that point in a value that is UTF-8 up to it, at that
// character's start, so that the value stays UTF-8 and is not shown as
// Windows-1252. Other bytes are cut where they fall, as Windows cuts them.
std::size_t CutPoint(std::string_view v) {
  std::size_t at = kMaxValueBytes;
  while (at > 0 && kMaxValueBytes - at < 3 && (static_cast<unsigned char>(v[at]) & 0xC0) == 0x80) {
    --at;
  }
  if (at == kMaxValueBytes || Utf8Length(v, at) <= kMaxValueBytes - at ||
      !IsValidUtf8(v.substr(0, at))) {
    return kMaxValueBytes;
  }
  return at;
}

IniKey MakeKey(std::string_view name, std::string_view raw, int line) {
  std::string_view v = Trim(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  const bool cut = v.size() > kMaxValueBytes;
  if (cut) v = v.substr(0, CutPoint(v));
  return {name, v, line, cut};
}

// How many times `c` occurs in `bytes`.
std::size_t CountOf(std::string_view bytes, char c) {
  std::size_t n = 0;
  for (const char *p = bytes.data(), *end = p + bytes.size();
       (p = static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p))));
       ++p) {
    ++n;
  }
  return n;
}

// Calls `read(line, lineNo)` for each line of `bytes`, without its line break.
// A run of CR and LF characters ends one line; LFs (or lone CRs) are counted
// for line numbers, so that editors' numbering matches.
template <class Read>
void ForEachLine(std::string_view bytes, Read&& read) {
  int lineNo = 1;
  std::size_t pos = 0;
  const std::size_t n = bytes.size();
  while (pos < n) {
    std::size_t end = pos;
    while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    read(bytes.substr(pos, end - pos), lineNo);
    pos = end;
    while (pos < n && (bytes[pos] == '\r' || bytes[pos] == '\n')) {
      if (bytes[pos] == '\n' || pos + 1 >= n || bytes[pos + 1] != '\n') ++lineNo;
      ++pos;
    }
  }
}

// Sections of up to this many keys are looked up by scanning; longer ones by hash.
constexpr std::size_t kScanLimit = 16;

}  // namespace

// Reads a file's lines one after the other into its sections, and the keys
// of them all into one list, a run for each section.
class IniFile::Builder {
 public:
  // Every header holds a '[' and every key an '=', each on a line of its own:
  // counting them first sizes the lists once, so a big file is not copied
  // again and again as they grow, and a hostile one reserves no more than its
  // lines could fill.
  Builder(IniFile& ini, std::string_view bytes) : ini_(ini) {
    const std::size_t lines = CountOf(bytes, '\n') + CountOf(bytes, '\r') + 1;
    const std::size_t headers = std::min(CountOf(bytes, '['), lines);
    ini_.sections_.reserve(headers);
    std::size_t slots = 16;
    while (slots < 2 * headers) slots *= 2;
    ini_.index_.assign(slots, 0);
    keys_.reserve(std::min(CountOf(bytes, '='), lines));
    firstKey_.reserve(headers);
  }

  // One line, its blanks trimmed.
  void Line(std::string_view body, int lineNo) {
    if (body.empty() || body.front() == ';') return;  // blank line or comment
    // A '[' line runs to its last ']'; one without any ']' is no header but
    // an ordinary line, so the section above goes on.
    const std::size_t close = body.front() == '[' ? body.rfind(']') : std::string_view::npos;
    if (close != std::string_view::npos) {
      Header(Trim(body.substr(1, close - 1)), lineNo);
    } else {
      KeyLine(body, lineNo);
    }
  }

  // Points each section at its run of the finished list of keys.
  void Finish() {
    auto all = std::make_shared<const std::vector<IniKey>>(std::move(keys_));
    for (std::size_t k = 0; k < ini_.sections_.size(); ++k) {
      ini_.sections_[k].keys.first_ = all->data() + firstKey_[k];
    }
    ini_.keys_ = std::move(all);
  }

 private:
  void Header(std::string_view name, int lineNo) {
    seenHeader_ = true;
    ini_.sections_.push_back({name, lineNo, {}});
    if (ini_.IndexNewest()) {
      current_ = ini_.sections_.size() - 1;
      firstKey_.push_back(keys_.size());
    } else {
      ini_.sections_.pop_back();
      Ignore(lineNo, IniIgnoredLine::Why::DuplicateSection);
      current_ = kNowhere;
    }
  }

  void KeyLine(std::string_view body, int lineNo) {
    // Kept for the authoring tools: a header that lost its ']' is a likely slip.
    if (body.front() == '[') Ignore(lineNo, IniIgnoredLine::Why::BrokenHeader);
    const std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) {
      if (body.front() != '[') Ignore(lineNo, IniIgnoredLine::Why::NoEquals);
      return;
    }
    const std::string_view name = Trim(body.substr(0, eq));
    if (name.empty()) {
      Ignore(lineNo, IniIgnoredLine::Why::EmptyKeyName);
    } else if (current_ == kNowhere) {
      if (!seenHeader_) Ignore(lineNo, IniIgnoredLine::Why::OutsideSection);
    } else {
      // A section's keys follow its header, so they form one run of the list.
      keys_.push_back(MakeKey(name, body.substr(eq + 1), lineNo));
      ++ini_.sections_[current_].keys.count_;
    }
  }

  void Ignore(int lineNo, IniIgnoredLine::Why why) { ini_.ignored_.push_back({lineNo, why}); }

  // Where key lines go: a section, or nowhere (before the first header, under
  // a repeated header).
  static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

  IniFile& ini_;
  std::vector<IniKey> keys_;
  std::vector<std::size_t> firstKey_;  // where each section's run begins in `keys_`
  std::size_t current_ = kNowhere;
  bool seenHeader_ = false;  // keys under a repeated header are that header's finding
};

namespace {

// SipHash-1-3 over the folded bytes, under a key drawn once a process: a
// setup file cannot be made of names that all land in one slot, since which
// names collide changes from one start to the next.
struct SipKey {
  std::uint64_t k0, k1;
};

const SipKey& ProcessKey() {
  static const SipKey key = [] {
    try {
      std::random_device device;
      auto draw = [&] { return static_cast<std::uint64_t>(device()) << 32 | device(); };
      const std::uint64_t k0 = draw();
      return SipKey{k0, draw()};
    } catch (const std::exception&) {
      // No source of randomness: the clock and where this program was loaded
      // still differ from one start to the next.
      const auto now = static_cast<std::uint64_t>(
          std::chrono::steady_clock::now().time_since_epoch().count());
      return SipKey{now, reinterpret_cast<std::uintptr_t>(&ProcessKey) ^ (now << 17)};
    }
  }();
  return key;
}

constexpr std::uint64_t Rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void Round() {
    v0 += v1, v1 = Rotl(v1, 13), v1 ^= v0, v0 = Rotl(v0, 32);
    v2 += v3, v3 = Rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = Rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = Rotl(v1, 17), v1 ^= v2, v2 = Rotl(v2, 32);
  }
  void Word(std::uint64_t m) {
    v3 ^= m;
    Round();
    v0 ^= m;
  }
};

std::uint64_t FoldedSipHash(std::string_view s, const SipKey& key) {
  SipState st{key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull,
              key.k0 ^ 0x6c7967656e657261ull, key.k1 ^ 0x7465646279746573ull};
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(FoldAscii(s[i]))) << (8 * (i % 8));
    if (i % 8 == 7) {
      st.Word(word);
      word = 0;
    }
  }
  st.Word(word | static_cast<std::uint64_t>(s.size() & 0xFF) << 56);
  st.v2 ^= 0xFF;
  for (int r = 0; r < 3; ++r) st.Round();
  return st.v0 ^ st.v1 ^ st.v2 ^ st.v3;
}

}  // namespace

std::size_t IniFile::FoldHash::operator()(std::string_view s) const {
  return static_cast<std::size_t>(FoldedSipHash(s, ProcessKey()));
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
  Builder builder(ini, bytes);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a UTF-8 byte-order mark
  ForEachLine(bytes, [&](std::string_view line, int lineNo) { builder.Line(Trim(line), lineNo); });
  builder.Finish();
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
    ++probes_;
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
    for (++probes_; index_[i] != 0; ++probes_) i = (i + 1) & mask;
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
    // Names that fill the list to its last byte leave no room, not a wrapped one.
    const std::size_t room = used + 2 < kKeyListBytes ? kKeyListBytes - used - 2 : 0;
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

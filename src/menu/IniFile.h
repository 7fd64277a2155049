// The setup file reader: INI text parsed once into sections, read back the
// way the launcher's menus expect (first match wins, letter case ignored,
// values trimmed, unquoted and cut at 2,047 bytes, key list cut at 16 KiB).
// Bytes are kept as they are; nothing here decodes text, and nothing here
// touches a file: the platform reads the bytes (see menu/SetupSource.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/Case.h"  // FoldCase, EqualsIgnoreCase: names ignore letter case

namespace brenvale {

// Longest value a lookup returns; the rest of a longer value is cut off.
inline constexpr std::size_t kMaxValueBytes = 2047;
// Size of the buffer that one section's key names are listed into: each name
// takes its length plus one byte, and the list one byte more.
inline constexpr std::size_t kKeyListBytes = 16384;

// Names and values are views into the file's bytes, which the IniFile keeps:
// they live as long as the IniFile (or a copy of it) does.
struct IniKey {
  std::string_view name;   // blanks around it removed
  std::string_view value;  // blanks removed, quotes stripped, cut at kMaxValueBytes
  int line = 0;            // 1-based line number in the file
  bool cut = false;        // the value was longer than kMaxValueBytes
};

// The keys of one section, in file order, duplicates included: a run of the
// file's one list of keys, so that a section costs no allocation of its own.
class IniKeys {
 public:
  const IniKey* begin() const { return first_; }
  const IniKey* end() const { return first_ + count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const IniKey& operator[](std::size_t i) const { return first_[i]; }

 private:
  friend class IniFile;
  const IniKey* first_ = nullptr;
  std::size_t count_ = 0;
};

struct IniSection {
  std::string_view name;
  int line = 0;
  IniKeys keys;
};

// A line the reader passed over, or read in a way its author may not expect
// (a '[' line without ']' is an ordinary line), kept so that authoring tools
// can point at it.
struct IniIgnoredLine {
  enum class Why { NoEquals, BrokenHeader, DuplicateSection, OutsideSection, EmptyKeyName };
  int line = 0;
  Why why = Why::NoEquals;
};

// What reading one section yields: its key names in file order, each with the
// value found by looking that name up (so duplicates carry the first value).
using SectionValues = std::vector<std::pair<std::string, std::string>>;
// The same as views into the IniFile's bytes, for readers that copy nothing.
using SectionView = std::vector<std::pair<std::string_view, std::string_view>>;

class IniFile {
 public:
  // How the file's text was stored; the reader works on UTF-8 or plain bytes.
  enum class Encoding { Bytes, Utf8Bom, Utf16LE, Utf16BE };

  IniFile() = default;

  // Never fails: any bytes give some (possibly empty) set of sections.
  // UTF-16 with a byte-order mark is read as its UTF-8.
  static IniFile Parse(std::string_view bytes);
  // The same, keeping `bytes` itself instead of a copy.
  static IniFile ParseOwned(std::string bytes);

  // First occurrence of a section, letter case ignored; nullptr when absent.
  const IniSection* FindSection(std::string_view name) const;
  // The launcher's view of a section; empty when the section is absent.
  SectionValues ReadSectionValues(std::string_view section) const;
  // The same into `out` (its storage reused), as views into this file.
  void ReadSection(std::string_view section, SectionView& out) const;
  // First key of that name in that section, or "" when there is none.
  std::string ReadString(std::string_view section, std::string_view key) const;

  const std::vector<IniSection>& sections() const { return sections_; }
  // The slots of the section index that the read visited, placing each
  // section: what shows that crafted names do not make it quadratic (lookups
  // probe as placing did).
  std::size_t indexProbes() const { return probes_; }
  const std::vector<IniIgnoredLine>& ignored() const { return ignored_; }
  Encoding encoding() const { return encoding_; }
  // The text the sections were read from: the bytes as given, a UTF-16
  // file's as UTF-8. Its lines are the ones IniKey::line counts.
  std::string_view text() const { return bytes_ ? std::string_view(*bytes_) : std::string_view(); }

 private:
  static IniFile Build(std::shared_ptr<const std::string> data);
  class Builder;  // the one pass over the lines that Build makes

  struct FoldHash {
    std::size_t operator()(std::string_view s) const;
  };
  struct FoldEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // Adds `sections_.back()` to the index unless a section of that name is
  // there already; false then.
  bool IndexNewest();
  void GrowIndex();

  std::shared_ptr<const std::string> bytes_;  // what every view points into
  // Every section's keys, shared by copies so that IniKeys stay valid in them.
  std::shared_ptr<const std::vector<IniKey>> keys_;
  std::vector<IniSection> sections_;
  // Open addressing over the sections by folded name, hashed under a key of
  // this process (FoldHash): each slot holds the name's hash (high half) and
  // the section's position + 1 (low half), 0 when empty. Flat, so a file of
  // 100,000 sections stays as fast per section as a small one.
  std::vector<std::uint64_t> index_;
  std::size_t indexed_ = 0;
  std::size_t probes_ = 0;
  std::vector<IniIgnoredLine> ignored_;
  Encoding encoding_ = Encoding::Bytes;
};

// Lookup in a section already read: the first name equal to `name`, letter
// case ignored; "" when there is none. Missing and empty are the same.
std::string ValueOf(const SectionValues& values, std::string_view name);
std::string_view ValueOf(const SectionView& values, std::string_view name);

}  // namespace brenvale

// Fuzz target: the setup file reader on any bytes, every section read back
// as the launcher reads it, and the section index held to a linear scan.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menu/IniFile.h"

namespace brenvale::fuzz {
namespace {

using namespace std::string_view_literals;

// ASCII letters folded, bytes past 127 as they are: how the reader matches names.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The first section of that name in file order, found the slow way.
const IniSection* Scan(const IniFile& ini, std::string_view name) {
  for (const IniSection& s : ini.sections()) {
    if (SameName(s.name, name)) return &s;
  }
  return nullptr;
}

void SameAsScan(const IniFile& ini, std::string_view name) {
  if (ini.FindSection(name) != Scan(ini, name)) __builtin_trap();
}

// Names resolve through the index as the scan finds them: each section's, in
// either letter case, and names one byte off (mostly to nothing); and placing
// every header cost a bounded number of probes each, so neither a wrong
// index nor a quadratic one passes. A big file has some 16 of its sections
// looked up, spread over it, so that the check stays linear in the file.
void CheckIndex(const IniFile& ini) {
  const std::vector<IniSection>& all = ini.sections();
  std::size_t headers = all.size();
  for (const IniIgnoredLine& l : ini.ignored()) {
    if (l.why == IniIgnoredLine::Why::DuplicateSection) ++headers;
  }
  if (ini.indexProbes() > 8 * headers + 16) __builtin_trap();
  std::string other;
  for (std::size_t k = 0; k < all.size(); k += all.size() / 16 + 1) {
    const IniSection& s = all[k];
    if (Scan(ini, s.name) != &s) __builtin_trap();  // the reader keeps first headers only
    SameAsScan(ini, s.name);
    other.assign(s.name);
    for (char& c : other) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    SameAsScan(ini, other);
    for (const std::string_view edit : {"x"sv, "\0"sv, "]"sv}) {
      SameAsScan(ini, other.assign(s.name).append(edit));
    }
    if (!s.name.empty()) SameAsScan(ini, s.name.substr(1));
  }
  SameAsScan(ini, "\x01none\x02"sv);
}

}  // namespace

int FuzzIniReader(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const IniFile ini = IniFile::Parse(bytes);
  for (const IniSection& s : ini.sections()) {
    const SectionValues values = ini.ReadSectionValues(s.name);
    std::size_t listBytes = 1;
    for (const auto& [name, value] : values) {
      listBytes += name.size() + 1;
      if (value.size() > kMaxValueBytes) __builtin_trap();
      if (ValueOf(values, name) != value) __builtin_trap();  // found by name: first wins
    }
    if (listBytes > kKeyListBytes) __builtin_trap();
  }
  CheckIndex(ini);
  return 0;
}

}  // namespace brenvale::fuzz

#ifdef BRENVALE_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brenvale::fuzz::FuzzIniReader(data, size);
  return 0;
}
#endif

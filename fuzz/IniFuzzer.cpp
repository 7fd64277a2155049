// Fuzz target: the setup file reader on any bytes, every section read back
// as the launcher reads it, and the section index held to a linear scan.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "menu/IniFile.h"

namespace brenvale::fuzz {
namespace {

using namespace std::string_view_literals;

// ASCII letters folded, bytes past 127 as they are: how the reader matches names.
std::string Folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// The first section of each folded name, from one pass in file order: an
// ordered map, so nothing here shares the index's hashing.
class Scan {
 public:
  explicit Scan(const IniFile& ini) {
    for (const IniSection& s : ini.sections()) first_.emplace(Folded(s.name), &s);
  }
  const IniSection* operator()(std::string_view name) const {
    const auto it = first_.find(Folded(name));
    return it == first_.end() ? nullptr : it->second;
  }

 private:
  std::map<std::string, const IniSection*> first_;
};

// Every name resolves through the index as the scan finds it, in either
// letter case; names one byte off resolve as the scan says (mostly to
// nothing); and placing every header cost a bounded number of probes each,
// so neither a wrong index nor a quadratic one passes.
void CheckIndex(const IniFile& ini) {
  std::size_t headers = ini.sections().size();
  for (const IniIgnoredLine& l : ini.ignored()) {
    if (l.why == IniIgnoredLine::Why::DuplicateSection) ++headers;
  }
  if (ini.indexProbes() > 8 * headers + 16) __builtin_trap();
  const Scan scan(ini);
  std::string other;
  auto same = [&](std::string_view name) {
    if (ini.FindSection(name) != scan(name)) __builtin_trap();
  };
  for (const IniSection& s : ini.sections()) {
    if (scan(s.name) != &s) __builtin_trap();  // the reader keeps first headers only
    same(s.name);
    other.assign(s.name);
    for (char& c : other) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    same(other);
    for (const std::string_view edit : {"x"sv, "\0"sv, "]"sv}) same(other.assign(s.name).append(edit));
    if (!s.name.empty()) same(s.name.substr(1));
  }
  same("\x01none\x02"sv);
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

// Fuzz target: the setup file reader on any bytes, every section read back
// as the launcher reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "menu/IniFile.h"

namespace brenvale::fuzz {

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
  return 0;
}

}  // namespace brenvale::fuzz

#ifdef BRENVALE_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brenvale::fuzz::FuzzIniReader(data, size);
  return 0;
}
#endif

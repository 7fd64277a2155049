// Fuzz target: the ELF reader that judges a program without its exec bit, on
// any bytes: the header and program headers, the loader PT_INTERP names, and
// whether the file and that loader are this machine's. The oracles: the
// loader found is the first PT_INTERP entry's stated bytes (so it lies in the
// input and in the segment), a file of another class, byte order or machine
// than this program's own never gets one, and the same bytes get the same
// verdict again.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/OpenPlan.h"

namespace brenvale::fuzz {
namespace {

// Bytes 4, 5, 18 and 19 of this program's own header (class, byte order,
// machine), or none where it cannot be read.
const std::optional<std::string>& OwnIdent() {
  static const std::optional<std::string> ident = []() -> std::optional<std::string> {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    char head[20];
    if (!in.read(head, sizeof head) || std::string_view(head, 4) != "\177ELF") return std::nullopt;
    return std::string{head[4], head[5], head[18], head[19]};
  }();
  return ident;
}

// The bytes that the first PT_INTERP entry states, read here on its own; none
// where the table or that entry's range is not wholly in `b`.
std::optional<std::string_view> FirstInterpreterSegment(std::string_view b) {
  if (b.size() < 52) return std::nullopt;
  const bool wide = b[4] == 2, little = b[5] == 1;
  auto get = [&](std::uint64_t at, std::size_t n) -> std::optional<std::uint64_t> {
    if (at > b.size() || n > b.size() - at) return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      v |= std::uint64_t{static_cast<unsigned char>(b[at + i])} << 8 * (little ? i : n - 1 - i);
    }
    return v;
  };
  const std::size_t word = wide ? 8 : 4;
  const auto table = get(wide ? 32 : 28, word), size = get(wide ? 54 : 42, 2),
             count = get(wide ? 56 : 44, 2);
  if (!table || !size || !count) return std::nullopt;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::uint64_t at = *table + i * *size;
    const auto type = get(at, 4);
    if (!type) return std::nullopt;
    if (*type != 3) continue;
    const auto offset = get(at + (wide ? 8 : 4), word), length = get(at + (wide ? 32 : 16), word);
    if (!offset || !length || *offset > b.size() || *length > b.size() - *offset) return std::nullopt;
    return b.substr(*offset, *length);
  }
  return std::nullopt;
}

// What the launcher makes of such a file without its exec bit.
std::string Verdict(std::string_view b) {
  if (!IsThisMachinesElf(b)) return "another machine's";
  const std::string loader = ElfInterpreter(b);
  if (loader.empty()) return "no loader";
  return (IsThisMachinesLoader(loader) ? "through " : "refused ") + loader;
}

}  // namespace

int FuzzElfReader(const std::uint8_t* data, std::size_t size) {
  const std::string_view b(reinterpret_cast<const char*>(data), size);
  const std::string loader = ElfInterpreter(b);
  if (!loader.empty()) {
    const auto segment = FirstInterpreterSegment(b);
    if (!segment || segment->size() != loader.size() + 1 || segment->back() != '\0' ||
        segment->substr(0, loader.size()) != loader || loader[0] != '/') {
      __builtin_trap();
    }
  }
  // Taken for this machine's exactly when class, byte order and machine are
  // this program's own: any other is handed on before its loader is looked at.
  if (const auto& own = OwnIdent()) {
    const bool same = b.size() >= 20 && b.substr(0, 4) == "\177ELF" &&
                      std::string{b[4], b[5], b[18], b[19]} == *own;
    if (IsThisMachinesElf(b) != same) __builtin_trap();
  }
  if (Verdict(b) != Verdict(std::string(b))) __builtin_trap();  // the same bytes elsewhere
  return 0;
}

}  // namespace brenvale::fuzz

#ifdef BRENVALE_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brenvale::fuzz::FuzzElfReader(data, size);
  return 0;
}
#endif

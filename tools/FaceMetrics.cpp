// Build step: the vertical metrics a face gives Windows (its em, usWinAscent,
// usWinDescent) and its gasp ranges, written once, so that the Linux window
// spaces and renders lines of a carried face as GDI does.
//
//   face_metrics FACE.ttf NAME OUT.cpp
//
// OUT.cpp defines `const FaceMetrics NAME` in brenvale::resources.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

unsigned Get16(const Bytes& b, std::size_t at) {
  return at + 2 <= b.size() ? (b[at] << 8) | b[at + 1] : 0;
}

std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{Get16(b, at)} << 16) | Get16(b, at + 2);
}

// Offset and length of a table, {0, 0} where the face has none.
std::pair<std::size_t, std::size_t> Find(const Bytes& font, const char* tag) {
  const std::size_t count = Get16(font, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (record + 16 > font.size()) break;
    if (std::string(reinterpret_cast<const char*>(&font[record]), 4) != tag) continue;
    const std::size_t offset = Get32(font, record + 8), length = Get32(font, record + 12);
    if (offset > font.size() || length > font.size() - offset) break;
    return {offset, length};
  }
  return {0, 0};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FACE.ttf NAME OUT.cpp\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto head = Find(font, "head"), os2 = Find(font, "OS/2"), gasp = Find(font, "gasp");
  if (head.second < 20 || os2.second < 78) {
    std::fprintf(stderr, "%s: no head or OS/2 table to read the metrics from\n", argv[1]);
    return 1;
  }
  const unsigned em = Get16(font, head.first + 18);
  const unsigned ascent = Get16(font, os2.first + 74), descent = Get16(font, os2.first + 76);
  std::string ranges;
  unsigned n = 0;
  if (gasp.second >= 4) {
    const unsigned count = Get16(font, gasp.first + 2);
    for (unsigned i = 0; i < count && i < 8 && 4 + 4 * (i + 1) <= gasp.second; ++i, ++n) {
      ranges += "{" + std::to_string(Get16(font, gasp.first + 4 + 4 * i)) + ", " +
                std::to_string(Get16(font, gasp.first + 6 + 4 * i)) + "}, ";
    }
  }
  if (em == 0) {
    std::fprintf(stderr, "%s: an em of 0 units\n", argv[1]);
    return 1;
  }
  FILE* out = std::fopen(argv[3], "w");
  if (out == nullptr) return 1;
  std::fprintf(out,
               "// Generated from %s by tools/FaceMetrics.cpp; do not edit.\n"
               "#include \"ui/fltk/Resources.h\"\n"
               "namespace brenvale::resources {\n"
               "extern const FaceMetrics %s = {%u, %u, %u, {%s}, %u};\n}\n",
               argv[1], argv[2], em, ascent, descent, ranges.c_str(), n);
  return std::fclose(out) == 0 ? 0 : 1;
}

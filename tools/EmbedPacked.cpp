// Build step: a file's bytes packed with zlib, as a C++ source, so that the
// program carries its artwork in a fraction of its size: a launcher on a disc
// is read whole before its window can show. With --stored, the bytes as they
// are, for what unpacks too slowly for the start (the faces: zlib takes
// about twenty instructions a byte there, as long as all else the start does).
//
//   embed_packed [--stored] IN NAME OUT.cpp
//
// OUT.cpp defines `resources::Packed NAME` (ui/fltk/Resources.h): the packed
// bytes, their number and the size unpacked, all fixed when it is compiled.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const bool stored = argc == 5 && std::string(argv[1]) == "--stored";
  if (stored) ++argv, --argc;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s [--stored] IN NAME OUT.cpp\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (!in.eof() && in.fail()) return 1;
  uLongf packedSize = compressBound(bytes.size());
  std::vector<unsigned char> packed(packedSize);
  if (stored) {
    packed = bytes;
    packedSize = static_cast<uLongf>(bytes.size());
  } else if (compress2(packed.data(), &packedSize, bytes.data(), bytes.size(), 9) != Z_OK) {
    return 1;
  }
  FILE* out = std::fopen(argv[3], "w");
  if (out == nullptr) return 1;
  std::fprintf(out,
               "// Generated from %s by tools/EmbedPacked.cpp; do not edit.\n"
               "#include \"ui/fltk/Resources.h\"\nnamespace brenvale::resources {\n"
               "namespace {\nconst unsigned char kBytes[] = {",
               argv[1]);
  for (uLongf i = 0; i < packedSize; ++i) {
    std::fprintf(out, "%s0x%02x,", i % 16 == 0 ? "\n" : "", packed[i]);
  }
  // An unpacked size of 0 says the bytes are stored as they are.
  std::fprintf(out, "};\n}  // namespace\nextern const Packed %s{kBytes, %lu, %zu};\n}\n", argv[2],
               static_cast<unsigned long>(packedSize), stored ? std::size_t{0} : bytes.size());
  return std::fclose(out) == 0 ? 0 : 1;
}

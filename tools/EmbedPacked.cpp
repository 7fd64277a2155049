// Build step: a file's bytes packed with zlib, as a C++ source, so that the
// program carries its artwork in a fraction of its size: a launcher on a disc
// is read whole before its window can show. With --lz4, packed as one LZ4
// block, for what the start must unpack at once (the faces: zlib takes about
// twenty instructions a byte there, as long as all else the start does; LZ4
// about one, for a third less of the program's size); with --stored, the
// bytes as they are.
//
//   embed_packed [--stored | --lz4] IN NAME OUT.cpp
//
// OUT.cpp defines `resources::Packed NAME` (ui/fltk/Resources.h): the packed
// bytes, their number, the size unpacked and the packing, all fixed when it
// is compiled.
#include <zlib.h>

#include "Lz4Pack.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::string mode = argc == 5 ? argv[1] : "";
  const bool stored = mode == "--stored", lz4 = mode == "--lz4";
  if (stored || lz4) ++argv, --argc;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s [--stored | --lz4] IN NAME OUT.cpp\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (!in.eof() && in.fail()) return 1;
  uLongf packedSize = compressBound(bytes.size());
  std::vector<unsigned char> packed(packedSize);
  if (stored || lz4) {
    packed = stored ? bytes : brenvale::tools::Lz4Pack(bytes);
    packedSize = static_cast<uLongf>(packed.size());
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
  std::fprintf(out, "};\n}  // namespace\nextern const Packed %s{kBytes, %lu, %zu, Packing::%s};\n}\n",
               argv[2], static_cast<unsigned long>(packedSize), bytes.size(),
               stored ? "kStored" : lz4 ? "kLz4" : "kZlib");
  return std::fclose(out) == 0 ? 0 : 1;
}

#include "ui/fltk/Resources.h"

#include <zlib.h>

namespace brenvale::resources {

std::vector<unsigned char> Unpack(const Packed& file) {
  if (file.unpacked == 0) return {file.bytes, file.bytes + file.size};
  std::vector<unsigned char> out(file.unpacked);
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &size, file.bytes, static_cast<uLong>(file.size)) != Z_OK ||
      size != out.size()) {
    out.clear();
  }
  return out;
}

}  // namespace brenvale::resources

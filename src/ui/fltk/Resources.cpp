#include "ui/fltk/Resources.h"

#include <zlib.h>

namespace brenvale::resources {

Bytes Unpack(const Packed& file, std::vector<unsigned char>& buffer) {
  if (file.unpacked == 0) return {file.bytes, file.size};
  buffer.resize(file.unpacked);
  uLongf size = static_cast<uLongf>(buffer.size());
  if (uncompress(buffer.data(), &size, file.bytes, static_cast<uLong>(file.size)) != Z_OK ||
      size != buffer.size()) {
    buffer.clear();
  }
  return {buffer.data(), buffer.size()};
}

std::vector<unsigned char> Unpack(const Packed& file) {
  std::vector<unsigned char> buffer;
  const Bytes bytes = Unpack(file, buffer);
  if (bytes.data != buffer.data()) buffer.assign(bytes.data, bytes.data + bytes.size);
  return buffer;
}

}  // namespace brenvale::resources

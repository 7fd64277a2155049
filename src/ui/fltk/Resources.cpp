#include "ui/fltk/Resources.h"

#include <zlib.h>

#include <cstring>

#include "ui/fltk/Lz4Block.h"

namespace brenvale::resources {

Bytes Unpack(const Packed& file, std::vector<unsigned char>& buffer) {
  if (file.packing == Packing::kStored) return {file.bytes, file.size};
  buffer.resize(file.unpacked);
  if (!UnpackInto(file, buffer.data(), buffer.size())) buffer.clear();
  return {buffer.data(), buffer.size()};
}

bool UnpackInto(const Packed& file, unsigned char* out, std::size_t size) {
  if (size != file.unpacked) return false;
  switch (file.packing) {
    case Packing::kStored:
      if (size != 0) std::memcpy(out, file.bytes, size);
      return true;
    case Packing::kZlib: {
      uLongf got = static_cast<uLongf>(size);
      return uncompress(out, &got, file.bytes, static_cast<uLong>(file.size)) == Z_OK &&
             got == size;
    }
    case Packing::kLz4:
      return Lz4Unpack(file.bytes, file.size, out, size);
  }
  return false;
}

std::vector<unsigned char> Unpack(const Packed& file) {
  std::vector<unsigned char> buffer;
  const Bytes bytes = Unpack(file, buffer);
  if (bytes.data != buffer.data()) buffer.assign(bytes.data, bytes.data + bytes.size);
  return buffer;
}

}  // namespace brenvale::resources

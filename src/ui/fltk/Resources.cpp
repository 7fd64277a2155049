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
      // The stream inside its zlib wrapper, inflated without the wrapper's
      // Adler-32: the bytes are the program's own, and the sum cost a third
      // as much as the inflating, at every start.
      if (file.size < 6 || (file.bytes[0] & 0x0F) != Z_DEFLATED) return false;
      z_stream z{};
      if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
      z.next_in = const_cast<Bytef*>(file.bytes + 2);
      z.avail_in = static_cast<uInt>(file.size - 2);
      z.next_out = out;
      z.avail_out = static_cast<uInt>(size);
      const int rc = inflate(&z, Z_FINISH);
      const bool whole = rc == Z_STREAM_END && z.total_out == size;
      inflateEnd(&z);
      return whole;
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

// Unpacks one LZ4 block (tools/Lz4Pack.h makes them at build time): the
// faces the program carries.
#pragma once

#include <cstddef>

namespace brenvale::resources {

// Unpacks `in` into `out`, which must come out exactly `size` bytes long.
// False for anything that is not such a block: a length or an offset that
// reaches outside either buffer, a block cut short, or one that unpacks to
// another size.
bool Lz4Unpack(const unsigned char* in, std::size_t n, unsigned char* out, std::size_t size);

}  // namespace brenvale::resources

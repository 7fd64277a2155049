// A launcher's brand read from its file on the disk.
#pragma once

#include <optional>
#include <string>

#include "brand/Brand.h"

namespace brenvale {

// The brand of the launcher at `file`, reading only its tail; none when the
// file has none, cannot be read, is no regular file (a named pipe named
// "brenvale" never blocks the reader) or its brand is damaged.
std::optional<Brand> ReadBrandFile(const std::string& file);

}  // namespace brenvale

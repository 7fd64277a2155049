// The brand carried in the running launcher's own file, if any.
#pragma once

#include <optional>

#include "brand/Brand.h"

namespace brenvale {

// Reads only the tail of the running executable. None when it carries no
// brand or a damaged one: the launcher then uses its built-in artwork.
std::optional<Brand> ReadOwnBrand();

}  // namespace brenvale

// Windows: the author's brand, kept among the exe's resources (WinBrand.cpp).
#pragma once

#include <optional>

#include "brand/Brand.h"

namespace brenvale {

// None when the exe was never branded or its block fails its checks: the
// window then shows the built-in artwork.
std::optional<Brand> ReadOwnBrand();

}  // namespace brenvale

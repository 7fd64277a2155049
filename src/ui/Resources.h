// The artwork built into the program (generated from resources/ by CMake).
#pragma once

#include <cstddef>

namespace brenvale::resources {

extern const unsigned char kBackgroundBmp[];
extern const std::size_t kBackgroundBmpSize;
extern const unsigned char kIconIco[];
extern const std::size_t kIconIcoSize;

}  // namespace brenvale::resources

// The artwork and the faces built into the program (generated from resources/
// by CMake).
#pragma once

#include <cstddef>

namespace brenvale::resources {

extern const unsigned char kBackgroundBmp[];
extern const std::size_t kBackgroundBmpSize;
extern const unsigned char kIconIco[];
extern const std::size_t kIconIcoSize;
extern const unsigned char kSansRegularTtf[];
extern const std::size_t kSansRegularTtfSize;
extern const unsigned char kSansBoldTtf[];
extern const std::size_t kSansBoldTtfSize;
extern const unsigned char kDescriptionTtf[];
extern const std::size_t kDescriptionTtfSize;
// What fontconfig reads of each face, in the text form of its pattern.
extern const char kSansRegularPattern[];
extern const char kSansBoldPattern[];
extern const char kDescriptionPattern[];

}  // namespace brenvale::resources

// The branded copy of a launcher, made in memory: an exe's resources edited,
// or the Linux launcher's trailer replaced.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "brand/BrandInput.h"

namespace brenvale::brand {

// The exe as branded: the brand among its resources, where signing leaves it
// alone (a signature is appended to the file), and the icon and the title
// where Windows itself shows them.
std::vector<unsigned char> BrandExe(const std::vector<unsigned char>& exe, const std::string& input,
                                    const Given& given, std::ostream& err);

// The launcher for Linux as branded: the brand in a trailer after its image.
std::vector<unsigned char> BrandElf(const std::vector<unsigned char>& exe, const std::string& input,
                                    const Given& given, std::ostream& err);

}  // namespace brenvale::brand

// The pieces the brand command's options give: the picture, the icon, the
// site and the title, each read and checked as the launchers will take it.
#pragma once

#include <string>
#include <vector>

#include "brand/BrandInput.h"
#include "brand/BrandOptions.h"

namespace brenvale::brand {

// Every piece the options give, read and checked; `summary` lists them.
Given ReadGiven(const Options& o, const std::vector<unsigned char>& exe, std::string& summary);

}  // namespace brenvale::brand

// The address the window's hotspots open unless a brand names one: the
// build's BRENVALE_WEBSITE setting, which the launchers' entries are compiled
// with, else look::kDefaultSite. Both entries take it from here.
#pragma once

#include "menu/Look.h"

namespace brenvale::look {

// Internal linkage (a constexpr pointer is const): a file compiled without
// the setting may see the other value, and no definition clashes.
constexpr const char* kBuiltInSite =
#ifdef BRENVALE_WEBSITE
    BRENVALE_WEBSITE;
#else
    kDefaultSite;
#endif

}  // namespace brenvale::look

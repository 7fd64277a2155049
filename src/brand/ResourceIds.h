// Resource numbers shared by the program's resource script, its code and the
// brand command, which writes the brand resource into a built exe.
#pragma once

#define kIconId 1
#define kBackgroundId 101
// RT_RCDATA: the author's brand (picture, site, title), absent as built.
#define kBrandId 102

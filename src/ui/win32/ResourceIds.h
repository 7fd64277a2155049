// Resource numbers shared by the program's resource script and its code.
#pragma once

#define kIconId 1
#define kBackgroundId 101

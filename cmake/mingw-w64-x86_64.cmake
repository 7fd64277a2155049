# The 64-bit Windows build, which must build and pass its tests too.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# Test programs run through Wine's 64-bit loader (Debian installs it here,
# not on PATH).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

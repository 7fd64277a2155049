# The 32-bit Windows launcher, the product: it runs on every x86, x64 and
# ARM64 Windows.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# Test programs are Windows programs: CTest runs them through Wine's loader
# for this architecture (Debian installs it here, not on PATH).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)

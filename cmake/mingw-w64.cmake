# Cross-building the Windows launcher on Linux with Debian's mingw-w64, for
# the processor that the toolchain file including this one names. The -posix
# compilers: GoogleTest needs std::mutex, which the default win32 thread model
# lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(BRENVALE_MINGW_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)

set(CMAKE_C_COMPILER ${BRENVALE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRENVALE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRENVALE_MINGW_TRIPLE}-windres)
set(CMAKE_STRIP ${BRENVALE_MINGW_TRIPLE}-strip)
set(CMAKE_OBJDUMP ${BRENVALE_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${BRENVALE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The launcher for 64-bit ARM Linux, cross-built with Debian's aarch64 compilers
# against the arm64 halves of the libraries (multiarch), in the same Debian 11
# tree as the x86-64 release (scripts/release.sh). The faces and artwork are
# made by the build tools of an x86-64 build of the same sources, named by
# BRENVALE_HOST_TOOLS (its build folder), since this build's own tools would
# be ARM programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_STRIP aarch64-linux-gnu-strip)
set(CMAKE_OBJDUMP aarch64-linux-gnu-objdump)
set(CMAKE_READELF aarch64-linux-gnu-readelf)

# Headers and libraries of this architecture only; programs of the machine's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# ARM programs run here only through user-mode emulation, where there is one.
find_program(BRENVALE_QEMU_AARCH64 qemu-aarch64-static)
if(BRENVALE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRENVALE_QEMU_AARCH64} -L /)
endif()


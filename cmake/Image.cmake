# The authoring command brenvale-image: an ISO 9660 image of a medium folder,
# written by libisofs (the library under xorriso), after the checker's rules.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(LIBISOFS QUIET libisofs-1)
endif()
if(NOT LIBISOFS_FOUND)
  message(STATUS "libisofs (pkg-config libisofs-1) not found: brenvale-image is not built")
  return()
endif()

# Linked statically with what it needs (libjte, libacl, zlib, libbz2: Debian
# ships each as an archive in its -dev package), so that the command runs on an
# author's machine that has none of them installed. Where an archive is
# missing, the shared library is linked instead.
set(BRENVALE_IMAGE_LIBS)
foreach(lib isofs jte acl z bz2)
  find_library(BRENVALE_${lib}_LIBRARY NAMES lib${lib}.a ${lib} HINTS ${LIBISOFS_LIBRARY_DIRS})
  if(NOT BRENVALE_${lib}_LIBRARY)
    message(STATUS "lib${lib} not found (scripts/install-deps.sh installs it): "
                   "brenvale-image is not built")
    return()
  endif()
  if(NOT BRENVALE_${lib}_LIBRARY MATCHES "\\.a$")
    message(STATUS "lib${lib}.a not found: brenvale-image links lib${lib} dynamically")
  endif()
  list(APPEND BRENVALE_IMAGE_LIBS ${BRENVALE_${lib}_LIBRARY})
endforeach()

# The command's steps each a unit: the command line, the label, the survey of
# the folder and the writing; the rules on names and sizes, and the files'
# streams, below them.
add_library(brenvale_image STATIC src/image/ImageCommand.cpp src/image/ImageOptions.cpp
  src/image/VolumeLabel.cpp src/image/Survey.cpp src/image/ImageWriter.cpp
  src/image/ImageText.cpp src/image/ImageRules.cpp src/image/FileStream.cpp)
brenvale_layer(brenvale_image image)
target_include_directories(brenvale_image PUBLIC ${LIBISOFS_INCLUDE_DIRS})
target_compile_definitions(brenvale_image PRIVATE BRENVALE_VERSION="${PROJECT_VERSION}")
target_link_libraries(brenvale_image PUBLIC brenvale_checker brenvale_authoring ${BRENVALE_IMAGE_LIBS}
  Threads::Threads)

add_executable(brenvale-image src/image/main.cpp)
target_link_libraries(brenvale-image PRIVATE brenvale_image)
target_link_options(brenvale-image PRIVATE -static-libstdc++ -static-libgcc)

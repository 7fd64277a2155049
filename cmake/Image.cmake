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
find_package(Threads REQUIRED)

add_library(brenvale_image STATIC src/image/ImageCommand.cpp src/image/ImageRules.cpp)
target_include_directories(brenvale_image PUBLIC src ${LIBISOFS_INCLUDE_DIRS})
target_compile_definitions(brenvale_image PRIVATE BRENVALE_VERSION="${PROJECT_VERSION}")
target_link_libraries(brenvale_image PUBLIC brenvale_checker ${BRENVALE_IMAGE_LIBS}
  Threads::Threads)

add_executable(brenvale-image src/image/main.cpp)
target_link_libraries(brenvale-image PRIVATE brenvale_image)
target_link_options(brenvale-image PRIVATE -static-libstdc++ -static-libgcc)

if(BRENVALE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # The images are read back with xorriso and mounted with fuseiso, tools that
  # share no code with the command; scripts/install-deps.sh installs both.
  find_program(XORRISO_EXE xorriso)
  find_program(FUSEISO_EXE fuseiso)
  find_program(FUSERMOUNT_EXE NAMES fusermount fusermount3)
  foreach(tool XORRISO_EXE FUSEISO_EXE FUSERMOUNT_EXE)
    if(NOT ${tool})
      set(${tool} "/usr/bin/missing-${tool}")  # the tests then fail and say so
    endif()
  endforeach()

  add_executable(brenvale_image_tests tests/image/ImageRulesTest.cpp
    tests/image/ImageCommandTest.cpp)
  target_include_directories(brenvale_image_tests PRIVATE tests)
  target_compile_definitions(brenvale_image_tests PRIVATE
    BRENVALE_IMAGE_EXE="$<TARGET_FILE:brenvale-image>" XORRISO="${XORRISO_EXE}"
    BRENVALE_VERSION="${PROJECT_VERSION}")
  target_link_libraries(brenvale_image_tests PRIVATE brenvale_image GTest::gtest_main)
  add_dependencies(brenvale_image_tests brenvale-image)
  gtest_discover_tests(brenvale_image_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS image)
endif()

# The image mounted with FUSE and the real launcher started from it, on the display.
if(BRENVALE_TESTS AND BRENVALE_GUI)
  add_executable(brenvale_image_mount_tests tests/image/MountedImageTest.cpp)
  target_include_directories(brenvale_image_mount_tests PRIVATE tests)
  target_link_libraries(brenvale_image_mount_tests PRIVATE ${XTST_LIBRARY} ${X11_X11_LIB}
    GTest::gtest_main)
  target_compile_definitions(brenvale_image_mount_tests PRIVATE
    BRENVALE_EXE="$<TARGET_FILE:brenvale>" BRENVALE_IMAGE_EXE="$<TARGET_FILE:brenvale-image>"
    BRENVALE_CHECK_EXE="$<TARGET_FILE:brenvale-check>" BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    XORRISO="${XORRISO_EXE}" FUSEISO="${FUSEISO_EXE}" FUSERMOUNT="${FUSERMOUNT_EXE}")
  add_dependencies(brenvale_image_mount_tests brenvale brenvale-image brenvale-check)
  gtest_discover_tests(brenvale_image_mount_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay LABELS window)
endif()

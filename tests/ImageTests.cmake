# brenvale-image, its rules and the images it writes.
# The images are read back with xorriso, libarchive's bsdtar and isoinfo,
# mounted with fuseiso, and their labels read with blkid, as udev reads them:
# tools that share no code with the command; scripts/install-deps.sh installs them.
find_program(XORRISO_EXE xorriso)
find_program(FUSEISO_EXE fuseiso)
find_program(FUSERMOUNT_EXE NAMES fusermount fusermount3)
find_program(BSDTAR_EXE bsdtar)
find_program(ISOINFO_EXE isoinfo)
find_program(BLKID_EXE blkid PATHS /usr/sbin /sbin)
foreach(tool XORRISO_EXE FUSEISO_EXE FUSERMOUNT_EXE BSDTAR_EXE ISOINFO_EXE BLKID_EXE)
  if(NOT ${tool})
    set(${tool} "/usr/bin/missing-${tool}")  # the tests then fail and say so
  endif()
endforeach()

add_executable(brenvale_image_tests image/ImageRulesTest.cpp
  image/ImageStepsTest.cpp image/ImageCommandTest.cpp)
target_include_directories(brenvale_image_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_image_tests PRIVATE
  BRENVALE_IMAGE_EXE="$<TARGET_FILE:brenvale-image>" XORRISO="${XORRISO_EXE}"
  FUSEISO="${FUSEISO_EXE}" FUSERMOUNT="${FUSERMOUNT_EXE}" BSDTAR="${BSDTAR_EXE}"
  ISOINFO="${ISOINFO_EXE}" BLKID="${BLKID_EXE}" BRENVALE_VERSION="${PROJECT_VERSION}")
target_link_libraries(brenvale_image_tests PRIVATE brenvale_image GTest::gtest_main)
add_dependencies(brenvale_image_tests brenvale-image)
gtest_discover_tests(brenvale_image_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 LABELS image)

# The image mounted with FUSE and the real launcher started from it, on the display.
if(BRENVALE_GUI)
  add_executable(brenvale_image_mount_tests image/MountedImageTest.cpp)
  target_include_directories(brenvale_image_mount_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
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

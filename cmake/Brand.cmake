# Branding without a compiler: the trailer that carries an author's artwork in
# the launcher's own file (no toolkit: the launchers link it), and the
# authoring command brenvale-brand that writes it.
add_library(brenvale_brand STATIC src/brand/Brand.cpp)
target_include_directories(brenvale_brand PUBLIC src)
target_link_libraries(brenvale_brand PUBLIC brenvale_menu)  # its UTF-8 rules

# What the launchers call at start: the brand of their own file.
add_library(brenvale_own_brand STATIC src/platform/OwnBrand.cpp)
target_link_libraries(brenvale_own_brand PUBLIC brenvale_brand brenvale_platform)

# libpng and zlib linked statically, so the command runs wherever the launcher does.
find_path(PNG_INCLUDE_DIR png.h)
find_library(PNG_STATIC_LIBRARY NAMES libpng16.a libpng.a)
find_library(Z_STATIC_LIBRARY NAMES libz.a)
if(NOT PNG_INCLUDE_DIR OR NOT PNG_STATIC_LIBRARY OR NOT Z_STATIC_LIBRARY)
  message(STATUS "libpng or zlib (static) not found: brenvale-brand is not built")
  return()
endif()

# The bitmap decoder is the launchers' own, so the command accepts exactly
# what they will show.
add_library(brenvale_brand_command STATIC
  src/brand/Artwork.cpp
  src/brand/BrandCommand.cpp
  src/brand/PeResources.cpp)
target_include_directories(brenvale_brand_command PUBLIC ${PNG_INCLUDE_DIR})
target_compile_definitions(brenvale_brand_command PRIVATE BRENVALE_VERSION="${PROJECT_VERSION}")
target_link_libraries(brenvale_brand_command PUBLIC
  brenvale_brand brenvale_picture ${PNG_STATIC_LIBRARY} ${Z_STATIC_LIBRARY} m)

add_executable(brenvale-brand src/brand/main.cpp)
target_link_libraries(brenvale-brand PRIVATE brenvale_brand_command)
target_link_options(brenvale-brand PRIVATE -static-libstdc++ -static-libgcc)

if(BRENVALE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(brenvale_brand_tests
    tests/brand/BrandTest.cpp
    tests/brand/BrandCommandTest.cpp
    tests/brand/PeResourcesTest.cpp)
  target_include_directories(brenvale_brand_tests PRIVATE tests)
  target_compile_definitions(brenvale_brand_tests PRIVATE BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(brenvale_brand_tests PRIVATE brenvale_brand_command brenvale_own_brand
    GTest::gtest_main)
  gtest_discover_tests(brenvale_brand_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

  # The branded copies of a built brenvale.exe that the Windows tests start under Wine.
  add_executable(brenvale_branded_exes tests/brand/MakeBrandedExes.cpp)
  target_include_directories(brenvale_branded_exes PRIVATE tests)
  target_link_libraries(brenvale_branded_exes PRIVATE brenvale_brand_command)
endif()

# Branded copies of the real launcher on the display.
if(BRENVALE_TESTS AND BRENVALE_GUI)
  add_executable(brenvale_brand_e2e_tests tests/gui/BrandEndToEndTest.cpp)
  target_include_directories(brenvale_brand_e2e_tests PRIVATE tests)
  target_link_libraries(brenvale_brand_e2e_tests PRIVATE brenvale_brand_command ${XTST_LIBRARY}
    ${X11_X11_LIB} GTest::gtest_main)
  target_compile_definitions(brenvale_brand_e2e_tests PRIVATE
    BRENVALE_EXE="$<TARGET_FILE:brenvale>" BRENVALE_BRAND_EXE="$<TARGET_FILE:brenvale-brand>")
  add_dependencies(brenvale_brand_e2e_tests brenvale brenvale-brand)
  gtest_discover_tests(brenvale_brand_e2e_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay LABELS window)
endif()

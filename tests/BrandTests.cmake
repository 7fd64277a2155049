# The brand block, the brand command and the exe resources it writes.
add_executable(brenvale_brand_tests
  brand/BrandTest.cpp
  brand/BrandCommandTest.cpp
  brand/PeResourcesTest.cpp
  brand/PngPictureTest.cpp
  picture/PictureBudgetTest.cpp
  brand/ArtworkFuzzReplayTest.cpp
  ${PROJECT_SOURCE_DIR}/fuzz/PeFuzzer.cpp
  ${PROJECT_SOURCE_DIR}/fuzz/PictureFuzzer.cpp)
target_include_directories(brenvale_brand_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_brand_tests PRIVATE BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(brenvale_brand_tests PRIVATE brenvale_brand_command brenvale_own_brand
  GTest::gtest_main)
gtest_discover_tests(brenvale_brand_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The branded copies of a built brenvale.exe that the Windows tests start under Wine.
add_executable(brenvale_branded_exes brand/MakeBrandedExes.cpp)
target_include_directories(brenvale_branded_exes PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(brenvale_branded_exes PRIVATE brenvale_brand_command)

# Branded copies of the real launcher on the display.
if(BRENVALE_GUI)
  add_executable(brenvale_brand_e2e_tests gui/BrandEndToEndTest.cpp)
  target_include_directories(brenvale_brand_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(brenvale_brand_e2e_tests PRIVATE brenvale_brand_command ${XTST_LIBRARY}
    ${X11_X11_LIB} GTest::gtest_main)
  target_compile_definitions(brenvale_brand_e2e_tests PRIVATE
    BRENVALE_EXE="$<TARGET_FILE:brenvale>" BRENVALE_BRAND_EXE="$<TARGET_FILE:brenvale-brand>")
  add_dependencies(brenvale_brand_e2e_tests brenvale brenvale-brand)
  gtest_discover_tests(brenvale_brand_e2e_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay LABELS window)
endif()

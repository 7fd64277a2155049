# Window tests: they need an X server (the test command starts Xvfb) and share
# its one pointer and keyboard, so they never run at the same time.
find_library(XTST_LIBRARY Xtst REQUIRED)

add_executable(brenvale_gui_tests
  gui/WindowTest.cpp
  gui/BitmapTest.cpp)
target_link_libraries(brenvale_gui_tests PRIVATE brenvale_ui ${XTST_LIBRARY} GTest::gtest_main)
target_include_directories(brenvale_gui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
gtest_discover_tests(brenvale_gui_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 RESOURCE_LOCK xdisplay)

add_executable(brenvale_e2e_tests gui/EndToEndTest.cpp)
target_link_libraries(brenvale_e2e_tests PRIVATE ${XTST_LIBRARY} ${X11_X11_LIB} GTest::gtest_main)
target_include_directories(brenvale_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_e2e_tests PRIVATE BRENVALE_EXE="$<TARGET_FILE:brenvale>")
add_dependencies(brenvale_e2e_tests brenvale)
gtest_discover_tests(brenvale_e2e_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay)

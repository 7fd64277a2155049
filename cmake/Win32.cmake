# The Windows launcher: the Win32 window layer and platform services over the
# same menu library, one static brenvale.exe, and its tests run under Wine.
# Included by the top-level CMakeLists.txt when the toolchain targets Windows.
enable_language(RC)

# Static runtime: the exe needs no DLL beyond the system's own.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-static -Wl,--gc-sections)
# Windows 7 is the oldest system the program runs on.
add_compile_definitions(UNICODE _UNICODE WINVER=0x0601 _WIN32_WINNT=0x0601)

if(BRENVALE_TESTS)
  enable_testing()
  # GoogleTest from the sources Debian's googletest package installs.
  set(BRENVALE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${BRENVALE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # The menu tests that need neither POSIX processes nor X. The shared
  # fixtures' few POSIX calls come from a shim.
  add_executable(brenvale_core_tests
    tests/IniFileTest.cpp
    tests/TextTest.cpp
    tests/LoadingTest.cpp
    tests/LayoutTest.cpp
    tests/HighlightTest.cpp
    tests/ActivationTest.cpp)
  target_include_directories(brenvale_core_tests PRIVATE tests)
  target_compile_options(brenvale_core_tests PRIVATE
    -include ${CMAKE_CURRENT_SOURCE_DIR}/tests/win32/PosixShim.h)
  target_link_libraries(brenvale_core_tests PRIVATE brenvale_menu gtest_main)
  # Wine starts once per test program, so each program is one test.
  # The one case left out builds its unreadable file from a POSIX symbolic link.
  add_test(NAME win32_core_tests COMMAND brenvale_core_tests
    --gtest_filter=-Loading.HostileSetupFilesGiveAMenuAndNoCrash)
endif()

# The Windows tests, run under Wine (scripts/win32-test.sh). Included by
# tests/CMakeLists.txt when the toolchain targets Windows.

# GoogleTest from the sources Debian's googletest package installs.
set(BRENVALE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${BRENVALE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The platform services against the real (or Wine's) system.
add_executable(brenvale_platform_tests win32/PlatformTest.cpp)
target_link_libraries(brenvale_platform_tests PRIVATE brenvale_win32_platform gtest_main)
add_test(NAME win32_platform_tests COMMAND brenvale_platform_tests)

# The menu and text tests: the same lists as the Linux build's, in one program,
# since Wine starts once per program.
include(CoreTests.cmake)
add_executable(brenvale_core_tests ${BRENVALE_CORE_TESTS} ${BRENVALE_TEXT_TESTS})
target_include_directories(brenvale_core_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_core_tests PRIVATE BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(brenvale_core_tests PRIVATE brenvale_menu gtest_main)
# Wine starts once per test program, so each program is one test.
add_test(NAME win32_core_tests COMMAND brenvale_core_tests)

if(BRENVALE_GUI)
  # Branded copies of the exe, made by the brand command of the build machine
  # (scripts/win32-build.sh builds it there), then read by other programs
  # than ours and signed: the fixtures of the Wine tests below.
  set(BRENVALE_HOST_TOOLS "" CACHE PATH
      "Build folder of this machine's own build that holds brenvale_branded_exes")
  if(NOT EXISTS "${BRENVALE_HOST_TOOLS}/tests/brenvale_branded_exes")
    message(FATAL_ERROR "BRENVALE_HOST_TOOLS must name a build of this machine with "
      "tests/brenvale_branded_exes in it (scripts/win32-build.sh makes one), or set BRENVALE_TESTS=OFF")
  endif()
  set(branded_dir ${CMAKE_BINARY_DIR}/branded)
  add_test(NAME win32_branded_exes
    COMMAND ${BRENVALE_HOST_TOOLS}/tests/brenvale_branded_exes $<TARGET_FILE:brenvale> ${branded_dir})
  set_tests_properties(win32_branded_exes PROPERTIES FIXTURES_SETUP branded)
  add_test(NAME win32_branded_exe_readers
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/win32/check_branded_exe.py
            ${CMAKE_OBJDUMP} ${branded_dir})
  set_tests_properties(win32_branded_exe_readers PROPERTIES
    FIXTURES_REQUIRED branded FIXTURES_SETUP signed)
  # Read whole from a disc before it runs: as linked, and once branded.
  add_test(NAME win32_exe_run_from_swap
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/win32/check_run_from_swap.py
            $<TARGET_FILE:brenvale> ${branded_dir}/branded.exe)
  set_tests_properties(win32_exe_run_from_swap PROPERTIES FIXTURES_REQUIRED branded)
  # How Windows itself reads the branded exe's icon and version information.
  add_executable(brenvale_branded_exe_tests win32/BrandedExeTest.cpp)
  target_include_directories(brenvale_branded_exe_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(brenvale_branded_exe_tests PRIVATE
    BRENVALE_EXE="$<TARGET_FILE:brenvale>" BRENVALE_BRANDED_DIR="${branded_dir}")
  target_link_libraries(brenvale_branded_exe_tests PRIVATE gtest_main shell32 gdi32 user32 version)
  add_test(NAME win32_branded_exe_tests COMMAND brenvale_branded_exe_tests)
  set_tests_properties(win32_branded_exe_tests PROPERTIES FIXTURES_REQUIRED branded)

  # A brand's picture decoded by the system's own PNG decoder, against the
  # Linux launcher's decode of the same files.
  add_executable(brenvale_win32_picture_tests win32/PictureTest.cpp)
  target_include_directories(brenvale_win32_picture_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(brenvale_win32_picture_tests PRIVATE
    BRENVALE_BRANDED_DIR="${branded_dir}")
  target_link_libraries(brenvale_win32_picture_tests PRIVATE brenvale_win32_brand gtest_main)
  add_test(NAME win32_picture_tests COMMAND brenvale_win32_picture_tests)
  set_tests_properties(win32_picture_tests PROPERTIES FIXTURES_REQUIRED branded)

  # The window layer in the test's own process, driven by window messages.
  add_executable(brenvale_win32_layer_tests win32/LayerTest.cpp)
  target_include_directories(brenvale_win32_layer_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(brenvale_win32_layer_tests PRIVATE
    BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(brenvale_win32_layer_tests PRIVATE brenvale_win32_ui gtest_main)
  add_test(NAME win32_layer_tests COMMAND brenvale_win32_layer_tests)
  set_tests_properties(win32_layer_tests PROPERTIES TIMEOUT 600 RESOURCE_LOCK xdisplay)

  # The exe under Wine: an X server with a window manager is needed
  # (scripts/win32-test.sh starts both), and the tests share its one pointer.
  add_executable(brenvale_window_tests win32/WindowTest.cpp)
  target_include_directories(brenvale_window_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(brenvale_window_tests PRIVATE
    BRENVALE_EXE="$<TARGET_FILE:brenvale>" BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BRENVALE_BRANDED_DIR="${branded_dir}")
  target_link_libraries(brenvale_window_tests PRIVATE gtest_main gdi32 user32 advapi32)
  add_dependencies(brenvale_window_tests brenvale)
  add_test(NAME win32_window_tests COMMAND brenvale_window_tests)
  # Where 32-bit Wine can only run through Debian 12's emulator, a program start
  # takes about a minute.
  set_tests_properties(win32_window_tests PROPERTIES TIMEOUT 2400 RESOURCE_LOCK xdisplay
    FIXTURES_REQUIRED "branded;signed")

  # An accessibility client of the exe, as a screen reader is: focus events,
  # names, roles and states of the entries as keys move, every menu's entries.
  add_executable(brenvale_accessibility_tests win32/AccessibilityTest.cpp)
  target_compile_definitions(brenvale_accessibility_tests PRIVATE
    BRENVALE_EXE="$<TARGET_FILE:brenvale>" BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # uuid first: the 64-bit oleacc import library names IID_IAccessible too,
  # as an import of the DLL's data, which a plain reference takes for its thunk.
  target_link_libraries(brenvale_accessibility_tests PRIVATE gtest_main uuid oleacc ole32
    oleaut32 user32)
  add_dependencies(brenvale_accessibility_tests brenvale)
  add_test(NAME win32_accessibility_tests COMMAND brenvale_accessibility_tests)
  set_tests_properties(win32_accessibility_tests PROPERTIES TIMEOUT 1200 RESOURCE_LOCK xdisplay)
endif()

if(BRENVALE_GUI)
  # Only the system's own DLLs, so the exe runs from the folder alone, and
  # small enough for a setup disc's root: 400 KB stripped at most.
  add_test(NAME win32_exe_imports
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:brenvale>
            -DMAX_BYTES=409600 -P ${PROJECT_SOURCE_DIR}/tests/win32/CheckExe.cmake)
endif()

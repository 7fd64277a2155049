# The Windows launcher: the Win32 window layer and platform services over the
# same menu library, one static brenvale.exe, and its tests run under Wine.
# Included by the top-level CMakeLists.txt when the toolchain targets Windows.
enable_language(RC)

# Static runtime: the exe needs no DLL beyond the system's own.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-static -Wl,--gc-sections)
# Windows 7 is the oldest system the program runs on.
add_compile_definitions(UNICODE _UNICODE WINVER=0x0601 _WIN32_WINNT=0x0601)

# Operating-system services: program folder, setup files, the shell.
add_library(brenvale_win32_platform STATIC
  src/platform/win32/WinText.cpp
  src/platform/win32/WinPlatform.cpp)
target_link_libraries(brenvale_win32_platform PUBLIC brenvale_menu shell32 ole32)

# The brand among the exe's resources: the same checked block and the same
# bitmap decoder as the Linux launcher's, so both take the same brands.
add_library(brenvale_win32_brand STATIC
  src/brand/Brand.cpp
  src/platform/win32/WinBrand.cpp)
target_link_libraries(brenvale_win32_brand PUBLIC brenvale_picture)

if(BRENVALE_GUI)
  add_library(brenvale_win32_ui STATIC src/ui/win32/Win32Form.cpp)
  target_link_libraries(brenvale_win32_ui PUBLIC brenvale_win32_platform brenvale_win32_brand
    gdi32 user32)

  # The picture goes in run-length encoded: the same pixels, 6 KB instead of 140.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(rle_picture ${CMAKE_BINARY_DIR}/generated/background-rle8.bmp)
  add_custom_command(OUTPUT ${rle_picture}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/resources/win32/rle8.py
            ${CMAKE_CURRENT_SOURCE_DIR}/resources/background.bmp ${rle_picture}
    DEPENDS resources/background.bmp resources/win32/rle8.py VERBATIM)
  add_custom_target(brenvale_rle_picture DEPENDS ${rle_picture})

  add_executable(brenvale WIN32 src/setup_win32.cpp resources/win32/brenvale.rc)
  add_dependencies(brenvale brenvale_rle_picture)
  target_compile_definitions(brenvale PRIVATE BRENVALE_WEBSITE="${BRENVALE_WEBSITE}")
  # The version information takes the project's version.
  file(WRITE ${CMAKE_BINARY_DIR}/generated/BrenvaleVersion.h
    "#define BRENVALE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}\n"
    "#define BRENVALE_VERSION_MINOR ${PROJECT_VERSION_MINOR}\n"
    "#define BRENVALE_VERSION_STRING \"${PROJECT_VERSION}\"\n")
  target_include_directories(brenvale PRIVATE resources resources/win32 src
    ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(brenvale PRIVATE brenvale_win32_ui)
  # A GUI program with a wide entry point, stripped: one small exe for the folder.
  target_link_options(brenvale PRIVATE -municode -mwindows -s)
  set_source_files_properties(resources/win32/brenvale.rc PROPERTIES OBJECT_DEPENDS
    "${rle_picture};${CMAKE_CURRENT_SOURCE_DIR}/resources/brenvale.ico;${CMAKE_CURRENT_SOURCE_DIR}/resources/win32/brenvale.manifest")
endif()

if(BRENVALE_TESTS)
  enable_testing()
  # GoogleTest from the sources Debian's googletest package installs.
  set(BRENVALE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${BRENVALE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # The platform services against the real (or Wine's) system.
  add_executable(brenvale_platform_tests tests/win32/PlatformTest.cpp)
  target_link_libraries(brenvale_platform_tests PRIVATE brenvale_win32_platform gtest_main)
  add_test(NAME win32_platform_tests COMMAND brenvale_platform_tests)

  # The menu tests, over setup files held in memory: the menu library is the
  # same code on both systems, and the Windows compilers and runtime check it.
  add_executable(brenvale_core_tests
    tests/IniFileTest.cpp
    tests/TextTest.cpp
    tests/BytesTest.cpp
    tests/LinkTest.cpp
    tests/LoadingTest.cpp
    tests/LayoutTest.cpp
    tests/HighlightTest.cpp
    tests/ActivationTest.cpp)
  target_include_directories(brenvale_core_tests PRIVATE tests)
  target_link_libraries(brenvale_core_tests PRIVATE brenvale_menu gtest_main)
  # Wine starts once per test program, so each program is one test.
  add_test(NAME win32_core_tests COMMAND brenvale_core_tests)
endif()

if(BRENVALE_TESTS AND BRENVALE_GUI)
  # Branded copies of the exe, made by the brand command of the build machine
  # (scripts/win32-build.sh builds it there), then read by other programs
  # than ours and signed: the fixtures of the Wine tests below.
  set(BRENVALE_HOST_TOOLS "" CACHE PATH
      "Build folder of this machine's own build that holds brenvale_branded_exes")
  if(NOT EXISTS "${BRENVALE_HOST_TOOLS}/brenvale_branded_exes")
    message(FATAL_ERROR "BRENVALE_HOST_TOOLS must name a build of this machine with "
      "brenvale_branded_exes in it (scripts/win32-build.sh makes one), or set BRENVALE_TESTS=OFF")
  endif()
  set(branded_dir ${CMAKE_BINARY_DIR}/branded)
  add_test(NAME win32_branded_exes
    COMMAND ${BRENVALE_HOST_TOOLS}/brenvale_branded_exes $<TARGET_FILE:brenvale> ${branded_dir})
  set_tests_properties(win32_branded_exes PROPERTIES FIXTURES_SETUP branded)
  add_test(NAME win32_branded_exe_readers
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/win32/check_branded_exe.py
            ${CMAKE_OBJDUMP} ${branded_dir})
  set_tests_properties(win32_branded_exe_readers PROPERTIES
    FIXTURES_REQUIRED branded FIXTURES_SETUP signed)
  # How Windows itself reads the branded exe's icon and version information.
  add_executable(brenvale_branded_exe_tests tests/win32/BrandedExeTest.cpp)
  target_include_directories(brenvale_branded_exe_tests PRIVATE tests)
  target_compile_definitions(brenvale_branded_exe_tests PRIVATE
    BRENVALE_EXE="$<TARGET_FILE:brenvale>" BRENVALE_BRANDED_DIR="${branded_dir}")
  target_link_libraries(brenvale_branded_exe_tests PRIVATE gtest_main shell32 gdi32 user32 version)
  add_test(NAME win32_branded_exe_tests COMMAND brenvale_branded_exe_tests)
  set_tests_properties(win32_branded_exe_tests PROPERTIES FIXTURES_REQUIRED branded)

  # The exe under Wine: an X server with a window manager is needed
  # (scripts/win32-test.sh starts both), and the tests share its one pointer.
  add_executable(brenvale_window_tests tests/win32/WindowTest.cpp)
  target_include_directories(brenvale_window_tests PRIVATE tests)
  target_compile_definitions(brenvale_window_tests PRIVATE
    BRENVALE_EXE="$<TARGET_FILE:brenvale>" BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BRENVALE_BRANDED_DIR="${branded_dir}")
  target_link_libraries(brenvale_window_tests PRIVATE gtest_main gdi32 user32 advapi32)
  add_dependencies(brenvale_window_tests brenvale)
  add_test(NAME win32_window_tests COMMAND brenvale_window_tests)
  # 32-bit Wine emulated on a 64-bit-only kernel takes about a minute a program start.
  set_tests_properties(win32_window_tests PROPERTIES TIMEOUT 2400 RESOURCE_LOCK xdisplay
    FIXTURES_REQUIRED "branded;signed")
endif()

if(BRENVALE_TESTS AND BRENVALE_GUI)
  # Only the system's own DLLs, so the exe runs from the folder alone, and
  # small enough for a setup disc's root: 400 KB stripped at most.
  add_test(NAME win32_exe_imports
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:brenvale>
            -DMAX_BYTES=409600 -P ${PROJECT_SOURCE_DIR}/tests/win32/CheckExe.cmake)
endif()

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
brenvale_layer(brenvale_win32_platform platform/win32)
target_link_libraries(brenvale_win32_platform PUBLIC brenvale_menu shell32 ole32)

# The brand among the exe's resources: the same checked block and the same
# bitmap decoder as the Linux launcher's, so both take the same brands; a PNG
# picture through the system's WIC (ole32 creates it; uuid holds its GUIDs).
add_library(brenvale_win32_brand STATIC src/platform/win32/WinBrand.cpp
  src/platform/win32/WinPicture.cpp)
target_link_libraries(brenvale_win32_brand PUBLIC brenvale_brand brenvale_picture
  brenvale_win32_platform ole32 uuid)

if(BRENVALE_GUI)
  add_library(brenvale_win32_ui STATIC src/ui/win32/Win32Form.cpp src/ui/win32/Win32Dib.cpp
    src/ui/win32/Win32Input.cpp src/ui/win32/Win32Paint.cpp src/ui/win32/Win32Labels.cpp
    src/ui/win32/Win32FormAccessible.cpp src/ui/win32/Win32Accessible.cpp)
  brenvale_layer(brenvale_win32_ui ui/win32)
  target_link_libraries(brenvale_win32_ui PUBLIC brenvale_win32_platform brenvale_picture
    brenvale_brand gdi32 user32 uuid)

  # The picture goes in run-length encoded: the same pixels, 6 KB instead of 140.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(rle_picture ${CMAKE_BINARY_DIR}/generated/background-rle8.bmp)
  add_custom_command(OUTPUT ${rle_picture}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/resources/win32/rle8.py
            ${CMAKE_CURRENT_SOURCE_DIR}/resources/background.bmp ${rle_picture}
    DEPENDS resources/background.bmp resources/win32/rle8.py VERBATIM)
  add_custom_target(brenvale_rle_picture DEPENDS ${rle_picture})

  add_executable(brenvale WIN32 src/main_win32.cpp resources/win32/brenvale.rc)
  add_dependencies(brenvale brenvale_rle_picture)
  target_compile_definitions(brenvale PRIVATE BRENVALE_WEBSITE="${BRENVALE_WEBSITE}")
  # The version information takes the project's version.
  file(WRITE ${CMAKE_BINARY_DIR}/generated/BrenvaleVersion.h
    "#define BRENVALE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}\n"
    "#define BRENVALE_VERSION_MINOR ${PROJECT_VERSION_MINOR}\n"
    "#define BRENVALE_VERSION_STRING \"${PROJECT_VERSION}\"\n")
  target_include_directories(brenvale PRIVATE resources resources/win32
    ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(brenvale PRIVATE brenvale_win32_ui brenvale_win32_brand)
  # A GUI program with a wide entry point, stripped: one small exe for the folder.
  target_link_options(brenvale PRIVATE -municode -mwindows -s)
  # Read whole from a disc or a share before it runs (/SWAPRUN:CD,NET in
  # Microsoft's linker, which GNU ld lacks): set on the linked file.
  add_custom_command(TARGET brenvale POST_BUILD
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/resources/win32/run-from-swap.py
            $<TARGET_FILE:brenvale> VERBATIM)
  set_source_files_properties(resources/win32/brenvale.rc PROPERTIES OBJECT_DEPENDS
    "${rle_picture};${CMAKE_CURRENT_SOURCE_DIR}/resources/brenvale.ico;${CMAKE_CURRENT_SOURCE_DIR}/resources/win32/brenvale.manifest")
endif()

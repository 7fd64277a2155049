# Window tests: they need an X server (the test command starts Xvfb) and share
# its one pointer and keyboard, so they never run at the same time. Label
# "window", or "window-manager" (which -L window matches too) on those about
# what a window manager does: focus given and given back, the taskbar, where a
# box is placed, activation, a manager starting. The test command runs those
# once more under one (openbox). One label a test: a list of labels does not
# pass through gtest_discover_tests.
find_library(XTST_LIBRARY Xtst REQUIRED)

add_executable(brenvale_gui_tests
  gui/WindowTest.cpp
  gui/BitmapTest.cpp)
target_link_libraries(brenvale_gui_tests PRIVATE brenvale_ui brenvale_platform ${XTST_LIBRARY}
  GTest::gtest_main)
target_include_directories(brenvale_gui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_gui_tests PRIVATE BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
set(wm_window_tests "MenuWindowTest.ListedInTheTaskbarUnderItsTitle"
  "MenuWindowTest.FocusComesBackWhenAnotherWindowCloses"
  "MenuWindowTest.ErrorBoxIsModalAndClosesWithEnter"
  "MenuWindowTest.BoxIsAFixedSizeModalDialogOfTheWindowCentredOnTheScreen" "Boxes/FocusAfterBox.*")
list(JOIN wm_window_tests ":" wm_window_tests)
gtest_discover_tests(brenvale_gui_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "${wm_window_tests}"
  PROPERTIES TIMEOUT 120 RESOURCE_LOCK xdisplay LABELS window-manager)
gtest_discover_tests(brenvale_gui_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "-${wm_window_tests}"
  PROPERTIES TIMEOUT 120 RESOURCE_LOCK xdisplay LABELS window)

# The LZ4 blocks the faces are carried in, against the reference tool (lz4).
add_executable(brenvale_lz4_tests gui/Lz4BlockTest.cpp ${PROJECT_SOURCE_DIR}/src/ui/fltk/Lz4Block.cpp)
target_include_directories(brenvale_lz4_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(brenvale_lz4_tests PRIVATE BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(brenvale_lz4_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(brenvale_lz4_tests DISCOVERY_TIMEOUT 60)

# The faces and the desktop's font configuration: one process a test.
add_executable(brenvale_faces_tests gui/FacesTest.cpp)
target_link_libraries(brenvale_faces_tests PRIVATE brenvale_ui brenvale_platform GTest::gtest_main)
target_include_directories(brenvale_faces_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
gtest_discover_tests(brenvale_faces_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 RESOURCE_LOCK xdisplay LABELS window)

# Stays dynamically linked, asking for the loader that autorun.sh names.
add_test(NAME launcher_asks_for_the_loader_of_autorun
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:brenvale> -DREADELF=${CMAKE_READELF}
          -DAUTORUN=${PROJECT_SOURCE_DIR}/examples/demo/autorun.sh
          -P ${CMAKE_CURRENT_SOURCE_DIR}/LauncherInterpreter.cmake)

# autorun.sh under dash, bash and busybox sh: odd folder names, another
# machine's uname, a medium mounted noexec.
add_test(NAME autorun_script_in_each_shell
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/autorun_test.sh $<TARGET_FILE:brenvale>
          ${PROJECT_SOURCE_DIR}/examples/demo/autorun.sh)

# Each program answers --version with its name and the project's version.
foreach(program brenvale brenvale-check brenvale-brand)
  add_test(NAME version_${program}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${program}> -DNAME=${program}
            -DVERSION=${PROJECT_VERSION} -DNO_OTHER_ARGUMENTS=$<STREQUAL:${program},brenvale>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/ProgramVersion.cmake)
endforeach()

# The README's picture of the window's layout is what the window draws now.
add_test(NAME docs_layout_picture_current
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:layout_picture>
          -DPICTURE=${PROJECT_SOURCE_DIR}/docs/layout.png -DOUT=${CMAKE_CURRENT_BINARY_DIR}/layout.png
          -P ${CMAKE_CURRENT_SOURCE_DIR}/LayoutPictureCurrent.cmake)
set_tests_properties(docs_layout_picture_current PROPERTIES RESOURCE_LOCK xdisplay
  SKIP_REGULAR_EXPRESSION "SKIPPED: no X display")

# A dynamically linked program that the launcher starts from a test's medium.
add_executable(recording_program gui/RecordingProgram.cpp)
add_executable(brenvale_e2e_tests gui/EndToEndTest.cpp)
target_link_libraries(brenvale_e2e_tests PRIVATE ${XTST_LIBRARY} ${X11_X11_LIB} GTest::gtest_main)
target_include_directories(brenvale_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_e2e_tests PRIVATE BRENVALE_EXE="$<TARGET_FILE:brenvale>"
  BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  RECORDING_PROGRAM="$<TARGET_FILE:recording_program>")
add_dependencies(brenvale_e2e_tests brenvale recording_program)
# A quick jump and press: the crossing events a manager's frame adds.
set(wm_e2e_tests "EndToEnd.AQuickJumpAndPressOpensTheEntryUnderThePointer")
gtest_discover_tests(brenvale_e2e_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "${wm_e2e_tests}"
  PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay LABELS window-manager)
gtest_discover_tests(brenvale_e2e_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "-${wm_e2e_tests}"
  PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay LABELS window)

# A carried face that FreeType refuses, in a copy of the launcher.
add_executable(brenvale_damaged_face_tests gui/DamagedFaceTest.cpp)
target_link_libraries(brenvale_damaged_face_tests PRIVATE brenvale_ui ${X11_X11_LIB}
  GTest::gtest_main)
target_include_directories(brenvale_damaged_face_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_damaged_face_tests PRIVATE BRENVALE_EXE="$<TARGET_FILE:brenvale>")
add_dependencies(brenvale_damaged_face_tests brenvale)
gtest_discover_tests(brenvale_damaged_face_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 RESOURCE_LOCK xdisplay LABELS window)

# The launcher started while a window manager starts, on a loaded machine:
# a server of the test's own, and the display lock so that its load slows no
# other window test.
add_executable(brenvale_manager_start_tests gui/ManagerStartTest.cpp)
target_link_libraries(brenvale_manager_start_tests PRIVATE ${X11_X11_LIB} GTest::gtest_main)
target_include_directories(brenvale_manager_start_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_manager_start_tests PRIVATE BRENVALE_EXE="$<TARGET_FILE:brenvale>")
add_dependencies(brenvale_manager_start_tests brenvale)
gtest_discover_tests(brenvale_manager_start_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay LABELS window-manager)

# The launcher on media that keep or drop its exec bit, started by autorun.sh.
add_executable(brenvale_medium_tests gui/MediumStartTest.cpp)
target_link_libraries(brenvale_medium_tests PRIVATE brenvale_brand_command ${XTST_LIBRARY}
  ${X11_X11_LIB} GTest::gtest_main)
target_include_directories(brenvale_medium_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_medium_tests PRIVATE BRENVALE_EXE="$<TARGET_FILE:brenvale>"
  BRENVALE_BRAND_EXE="$<TARGET_FILE:brenvale-brand>" BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(brenvale_medium_tests brenvale brenvale-brand)
gtest_discover_tests(brenvale_medium_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay LABELS window)

# The launcher's file comes from a medium whole, each page once, in few
# separate reads (each a seek on a disc): started directly and by autorun.sh.
# The file as it ships: the sanitizers' build keeps the default layout.
if(NOT BRENVALE_SANITIZE)
  add_test(NAME launcher_reads_from_a_medium
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/gui/medium_reads.py
            $<TARGET_FILE:startup_probe> $<TARGET_FILE:brenvale> ${CMAKE_STRIP} ${PROJECT_SOURCE_DIR})
  set_tests_properties(launcher_reads_from_a_medium PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay
    SKIP_REGULAR_EXPRESSION "SKIPPED: no")
endif()

# The checker against committed golden files: one instance of each finding,
# and the clean demo folder with its whole model. UPDATE_GOLDEN=ON rewrites them.
option(UPDATE_GOLDEN "Rewrite the checker's golden files" OFF)
set(golden ${CMAKE_CURRENT_SOURCE_DIR}/checker)
# The fourth field says whether the report measures with the window (needs a display).
foreach(case
    "fixture_report|${golden}/fixture|${golden}/fixture.expected|1|1|"
    "fixture_no_display|${golden}/fixture|${golden}/fixture-no-display.expected|1|0|--no-display"
    "demo_report|${PROJECT_SOURCE_DIR}/examples/demo|${golden}/demo.expected|0|1|"
    "demo_json|${PROJECT_SOURCE_DIR}/examples/demo|${golden}/demo.json|0|1|--json"
    "section_json|${golden}/fixture|${golden}/section.json|0|0|--section;setup.ini;MainMenu0"
    "windows_report|${golden}/windows|${golden}/windows.expected|1|0|--no-display"
    "windows_json|${golden}/windows|${golden}/windows.json|1|0|--json;--no-display"
    "windows_section|${golden}/windows|${golden}/windows-section.json|0|0|--section;EN.INI;Languages"
    "platforms_report|${golden}/platforms|${golden}/platforms.expected|1|0|--no-display"
    "platforms_json|${golden}/platforms|${golden}/platforms.json|1|0|--json;--no-display"
    "captions_report|${golden}/captions|${golden}/captions.expected|1|0|--no-display"
    "captions_json|${golden}/captions|${golden}/captions.json|1|0|--json;--no-display"
    "outside_report|${golden}/outside|${golden}/outside.expected|1|0|--no-display"
    "layout_report|${golden}/layout|${golden}/layout.expected|1|1|"
    "typos_report|${golden}/typos|${golden}/typos.expected|1|0|--no-display")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 folder)
  list(GET parts 2 file)
  list(GET parts 3 rc)
  list(GET parts 4 display)
  list(SUBLIST parts 5 -1 flags)
  add_test(NAME checker_${name}
    COMMAND ${CMAKE_COMMAND} "-DEXE=$<TARGET_FILE:brenvale-check>"
            "-DARGS=${flags};${folder}" -DGOLDEN=${file} -DRC=${rc} -DUPDATE=${UPDATE_GOLDEN}
            -DDISPLAY_NEEDED=${display} -DSTANDINS=${CMAKE_CURRENT_BINARY_DIR}/standins-${name}
            -P ${golden}/golden.cmake)
  set_tests_properties(checker_${name} PROPERTIES RESOURCE_LOCK xdisplay
    SKIP_REGULAR_EXPRESSION "SKIPPED: no X display")
endforeach()

# The same folder with a launcher branded with a picture that cuts the
# hotspots off, and moves the language column away from the descriptions.
add_test(NAME checker_layout_branded_report
  COMMAND ${CMAKE_COMMAND} "-DEXE=$<TARGET_FILE:brenvale-check>" -DARGS=
          -DBRAND=$<TARGET_FILE:brenvale-brand> -DLAUNCHER=$<TARGET_FILE:brenvale>
          -DPICTURE=${golden}/layout-500x380.png -DFOLDER=${golden}/layout
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/checker-layout -DGOLDEN=${golden}/layout-branded.expected
          -DRC=1 -DUPDATE=${UPDATE_GOLDEN} -DDISPLAY_NEEDED=1
          -DSTANDINS=${CMAKE_CURRENT_BINARY_DIR}/standins-layout-branded -P ${golden}/golden.cmake)
set_tests_properties(checker_layout_branded_report PROPERTIES RESOURCE_LOCK xdisplay
  SKIP_REGULAR_EXPRESSION "SKIPPED: no X display")

# Out of memory under an address-space limit, which the sanitizers' shadow
# memory does not fit under: an error, never a clean report.
if(NOT BRENVALE_SANITIZE)
  add_test(NAME checker_out_of_memory
    COMMAND ${golden}/out-of-memory.sh $<TARGET_FILE:brenvale-check>)
  set_tests_properties(checker_out_of_memory PROPERTIES TIMEOUT 120)
endif()

# The checker's command in-process, without a display: its options, usage
# errors, reports and exit statuses.
add_executable(brenvale_check_command_tests CheckCommandTest.cpp)
target_include_directories(brenvale_check_command_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_check_command_tests PRIVATE
  BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" BRENVALE_VERSION="${PROJECT_VERSION}")
target_link_libraries(brenvale_check_command_tests PRIVATE brenvale_check_command
  GTest::gtest_main)
gtest_discover_tests(brenvale_check_command_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# Any JSON parser reads the model's texts as the launcher shows them.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME checker_json_decodes
    COMMAND ${Python3_EXECUTABLE} ${golden}/json_decodes.py $<TARGET_FILE:brenvale-check>
            ${golden}/windows)
endif()

# Soak on the real window: long, so a test binary of its own.
add_executable(brenvale_soak_tests gui/SoakTest.cpp)
target_link_libraries(brenvale_soak_tests PRIVATE brenvale_ui brenvale_platform ${XTST_LIBRARY}
  GTest::gtest_main)
target_include_directories(brenvale_soak_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(brenvale_soak_tests PRIVATE BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(brenvale_soak_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 1200 RESOURCE_LOCK xdisplay LABELS window)

# The checker's previews against the launcher's own window.
add_executable(brenvale_preview_tests gui/PreviewTest.cpp)
target_include_directories(brenvale_preview_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(brenvale_preview_tests PRIVATE brenvale_png brenvale_pe ${XTST_LIBRARY}
  ${X11_X11_LIB} GTest::gtest_main)
target_compile_definitions(brenvale_preview_tests PRIVATE BRENVALE_EXE="$<TARGET_FILE:brenvale>"
  BRENVALE_CHECK_EXE="$<TARGET_FILE:brenvale-check>" BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(brenvale_preview_tests brenvale brenvale-check)
gtest_discover_tests(brenvale_preview_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay LABELS window)

# brenvale-check --live: the window follows the folder's files as they are saved.
add_executable(brenvale_live_tests gui/LiveTest.cpp)
target_include_directories(brenvale_live_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(brenvale_live_tests PRIVATE brenvale_png ${XTST_LIBRARY} ${X11_X11_LIB}
  GTest::gtest_main)
target_compile_definitions(brenvale_live_tests PRIVATE BRENVALE_EXE="$<TARGET_FILE:brenvale>"
  BRENVALE_CHECK_EXE="$<TARGET_FILE:brenvale-check>" BRENVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(brenvale_live_tests brenvale brenvale-check)
gtest_discover_tests(brenvale_live_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 RESOURCE_LOCK xdisplay LABELS window)

# The menu through AT-SPI, as a screen reader reads it (its own session bus,
# accessibility bus and registry), and the bridge's libraries left unloaded
# while assistive technology is off. Debian's python3 carries pyatspi.
find_program(SYSTEM_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(SYSTEM_PYTHON3)
  add_test(NAME accessibility_tree
    COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/gui/accessibility_test.py tree
            $<TARGET_FILE:brenvale> $<TARGET_FILE:brenvale-check> $<TARGET_FILE:brenvale-brand>
            ${PROJECT_SOURCE_DIR}/examples/demo)
  add_test(NAME accessibility_loading
    COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/gui/accessibility_test.py loading
            $<TARGET_FILE:brenvale> ${PROJECT_SOURCE_DIR}/examples/demo)
  # Orca itself, what it speaks read from its debug log.
  add_test(NAME accessibility_orca
    COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/gui/accessibility_test.py orca
            $<TARGET_FILE:brenvale> ${PROJECT_SOURCE_DIR}/examples/demo)
  # The reader of Orca's log, on each form Orca writes speech in: no display.
  add_test(NAME accessibility_orca_speech_log
    COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/gui/accessibility_test.py speech-log)
  set_tests_properties(accessibility_tree accessibility_loading accessibility_orca PROPERTIES
    TIMEOUT 300 RESOURCE_LOCK xdisplay LABELS window SKIP_RETURN_CODE 77)
  # The frame activated and the focus told, as a manager gives them.
  set_tests_properties(accessibility_tree accessibility_orca PROPERTIES LABELS window-manager)
endif()

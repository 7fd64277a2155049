# The window layer on FLTK 1.3, linked statically so that the program needs
# only the libraries every X11 desktop has.
find_library(FLTK_STATIC_LIBRARY NAMES libfltk.a REQUIRED)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_package(X11 REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(Freetype REQUIRED)  # loaded anyway (Xft's): the faces are checked with it
find_package(ZLIB REQUIRED)  # FreeType's: it is loaded anyway, and unpacks the artwork

# Sources that build tools write from resources/: `tool [ARGN] input name out.cpp`.
#   embed_packed (tools/EmbedPacked.cpp): the artwork packed with zlib, and the
#     faces as LZ4 blocks (--lz4), since zlib unpacks them too slowly for the start;
#   face_pattern (tools/FacePattern.cpp): what fontconfig reads of a face, read once;
#   face_metrics (tools/FaceMetrics.cpp): its em, Windows ascent and descent, gasp ranges.
# trim_face (tools/TrimFace.cpp) first takes from each face the tables that the
# window never reads.
# A cross build takes them from a build for this machine (cmake/aarch64-linux-gnu.cmake).
set(BRENVALE_HOST_TOOLS "" CACHE PATH "Build folder whose build tools a cross build runs")
if(CMAKE_CROSSCOMPILING AND BRENVALE_HOST_TOOLS)
  foreach(tool embed_packed face_pattern face_metrics trim_face)
    add_executable(${tool} IMPORTED)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${BRENVALE_HOST_TOOLS}/${tool})
  endforeach()
else()
  add_executable(embed_packed tools/EmbedPacked.cpp)
  target_link_libraries(embed_packed PRIVATE ZLIB::ZLIB)
  add_executable(face_pattern tools/FacePattern.cpp)
  target_link_libraries(face_pattern PRIVATE Fontconfig::Fontconfig)
  add_executable(face_metrics tools/FaceMetrics.cpp)
  add_executable(trim_face tools/TrimFace.cpp)
endif()
function(brenvale_generate tool name input)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/embedded"
    COMMAND ${tool} ${ARGN} "${input}" ${name} "${out}"
    DEPENDS "${input}" ${tool} VERBATIM)
  set(BRENVALE_EMBEDDED ${BRENVALE_EMBEDDED} "${out}" PARENT_SCOPE)
endfunction()

brenvale_generate(embed_packed kBackground ${CMAKE_CURRENT_SOURCE_DIR}/resources/background.bmp)
brenvale_generate(embed_packed kIcon ${CMAKE_CURRENT_SOURCE_DIR}/resources/brenvale.ico)
# The window's own faces, with their licences beside them in resources/fonts/.
set(fonts ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts)
foreach(face kSansRegular:LiberationSans-Regular kSansBold:LiberationSans-Bold
             kDescription:tahoma)
  string(REPLACE ":" ";" face ${face})
  list(GET face 0 name)
  list(GET face 1 file)
  set(trimmed "${CMAKE_CURRENT_BINARY_DIR}/faces/${file}.ttf")
  add_custom_command(OUTPUT "${trimmed}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/faces"
    COMMAND trim_face "${fonts}/${file}.ttf" "${trimmed}"
    DEPENDS "${fonts}/${file}.ttf" trim_face VERBATIM)
  brenvale_generate(embed_packed ${name}Face "${trimmed}" --lz4)
  brenvale_generate(face_pattern ${name}Pattern "${trimmed}")
  brenvale_generate(face_metrics ${name}Metrics "${trimmed}")
endforeach()

add_library(brenvale_ui STATIC
  src/ui/fltk/Widgets.cpp
  src/ui/fltk/FltkForm.cpp
  src/ui/fltk/WindowArtwork.cpp
  src/ui/fltk/MessageBox.cpp
  src/ui/fltk/Desktop.cpp
  src/ui/fltk/Faces.cpp
  src/ui/fltk/Resources.cpp
  src/ui/fltk/Lz4Block.cpp
  src/ui/fltk/Accessibility.cpp
  src/ui/fltk/AtkApi.cpp
  src/ui/fltk/AtkObjects.cpp
  src/ui/fltk/AtkUtil.cpp
  src/ui/fltk/GlibPump.cpp
  src/ui/fltk/AtkBridge.cpp
  ${BRENVALE_EMBEDDED})
brenvale_layer(brenvale_ui ui/fltk)
target_include_directories(brenvale_ui PUBLIC ${FLTK_INCLUDE_DIR} ${FREETYPE_INCLUDE_DIRS})
# The accessibility bridge: compiled against the headers of ATK, at-spi2's ATK
# bridge and GIO, and never linked to them; it loads them with dlopen when a
# screen reader asks (src/ui/fltk/Accessibility.h).
find_package(PkgConfig REQUIRED)
pkg_check_modules(BRENVALE_A11Y REQUIRED atk atk-bridge-2.0 gio-2.0)
set(BRENVALE_A11Y_SOURCES src/ui/fltk/Accessibility.cpp src/ui/fltk/AtkApi.cpp
  src/ui/fltk/AtkObjects.cpp src/ui/fltk/AtkUtil.cpp src/ui/fltk/GlibPump.cpp
  src/ui/fltk/AtkBridge.cpp)
set_property(SOURCE ${BRENVALE_A11Y_SOURCES} APPEND PROPERTY
  INCLUDE_DIRECTORIES ${BRENVALE_A11Y_INCLUDE_DIRS})
# Compiled for size: code that runs only at a person's pace (for a screen
# reader, in an error box), since every byte of the launcher is read from the
# disc before its window shows.
set_property(SOURCE ${BRENVALE_A11Y_SOURCES} src/ui/fltk/MessageBox.cpp
  APPEND PROPERTY COMPILE_OPTIONS -Os)
target_link_libraries(brenvale_ui PUBLIC
  brenvale_menu
  brenvale_picture
  brenvale_brand
  ${FLTK_STATIC_LIBRARY}
  ${X11_Xrender_LIB} ${X11_Xcursor_LIB} ${X11_Xfixes_LIB} ${X11_Xext_LIB} ${X11_Xft_LIB}
  Fontconfig::Fontconfig Freetype::Freetype ZLIB::ZLIB ${X11_Xinerama_LIB} ${X11_X11_LIB}
  Threads::Threads m ${CMAKE_DL_LIBS})

add_executable(brenvale src/main_fltk.cpp)
target_link_libraries(brenvale PRIVATE brenvale_read_ahead brenvale_ui brenvale_own_brand
  brenvale_platform)
target_compile_definitions(brenvale PRIVATE BRENVALE_WEBSITE="${BRENVALE_WEBSITE}"
  BRENVALE_VERSION="${PROJECT_VERSION}")
target_link_options(brenvale PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed -Wl,--gc-sections)
target_compile_options(brenvale_ui PRIVATE -ffunction-sections -fdata-sections)
# Laid out to be read from a disc in one go (the sanitizers' runtime keeps the
# default layout).
include(cmake/DataFirst.cmake)
if(NOT BRENVALE_SANITIZE)
  brenvale_data_first(brenvale)
endif()
# On aarch64, segments aligned for pages of up to 16 KiB (the Raspberry Pi 5's
# and Apple silicon's kernels use them; most use 4 KiB), not the linker's
# 64 KiB: the code's own pages would otherwise pad the file by up to 64 KiB
# twice, which the 1 MB budget has no room for. Kernels with 64 KiB pages
# (some servers) cannot map it.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  target_link_options(brenvale PRIVATE -Wl,-z,max-page-size=16384)
endif()

# Measures start-up time and memory of a program's first window.
add_executable(startup_probe benchmarks/startup_probe.cpp)
target_link_libraries(startup_probe PRIVATE ${X11_X11_LIB})

# The authoring companion, measuring and drawing with the launcher's own
# window; its previews are PNG.
if(NOT TARGET brenvale_png)
  message(FATAL_ERROR "libpng and zlib (static) are needed for brenvale-check: "
    "scripts/install-deps.sh installs them")
endif()
add_library(brenvale_preview STATIC src/checker/Preview.cpp src/checker/Live.cpp)
target_link_libraries(brenvale_preview PUBLIC brenvale_checker brenvale_ui brenvale_png)

# The command itself, apart from its main, so that tests run it in-process.
add_library(brenvale_check_command STATIC src/checker/CheckCommand.cpp)
target_compile_definitions(brenvale_check_command PRIVATE BRENVALE_VERSION="${PROJECT_VERSION}")
target_link_libraries(brenvale_check_command PUBLIC brenvale_preview)

add_executable(brenvale-check src/checker/main.cpp)
target_link_libraries(brenvale-check PRIVATE brenvale_check_command)
target_link_options(brenvale-check PRIVATE -static-libstdc++ -static-libgcc)

# docs/layout.png: the window's layout, drawn by the window itself with the
# places and sizes of its controls and labels (scripts/layout-picture.sh).
add_executable(layout_picture tools/LayoutPicture.cpp)
target_link_libraries(layout_picture PRIVATE brenvale_preview)

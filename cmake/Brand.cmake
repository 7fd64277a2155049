# The authoring command brenvale-brand, which writes an author's artwork into a
# built launcher. The bitmap decoder is the launchers' own, so the command
# accepts exactly what they will show.
if(NOT TARGET brenvale_png)
  message(STATUS "libpng or zlib (static) not found: brenvale-brand is not built")
  return()
endif()

add_library(brenvale_brand_command STATIC
  src/brand/Artwork.cpp
  src/brand/BrandAutorun.cpp
  src/brand/BrandCommand.cpp
  src/brand/BrandCopy.cpp
  src/brand/BrandGiven.cpp
  src/brand/BrandInput.cpp
  src/brand/BrandOptions.cpp
  src/brand/BrandSniff.cpp
  src/brand/PeIconGroup.cpp
  src/brand/PeRewrite.cpp
  src/brand/PeVersionInfo.cpp)
target_compile_definitions(brenvale_brand_command PRIVATE BRENVALE_VERSION="${PROJECT_VERSION}")
target_link_libraries(brenvale_brand_command PUBLIC brenvale_brand brenvale_pe brenvale_png_picture_static
  brenvale_png brenvale_platform brenvale_menu brenvale_authoring)  # the platform for its atomic writes, the menu for the window's look (menu/Look.h)

add_executable(brenvale-brand src/brand/main.cpp)
target_link_libraries(brenvale-brand PRIVATE brenvale_brand_command)
target_link_options(brenvale-brand PRIVATE -static-libstdc++ -static-libgcc)

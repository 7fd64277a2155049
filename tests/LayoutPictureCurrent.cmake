# cmake -DEXE=layout_picture -DPICTURE=docs/layout.png -DOUT=file -P LayoutPictureCurrent.cmake
# Fails when the committed picture of the window's layout is not what the
# window draws now: a change of the layout or the faces must bring the
# README's picture along (scripts/layout-picture.sh remakes it).
if("$ENV{DISPLAY}" STREQUAL "")
  message("SKIPPED: no X display to draw the layout on")
  return()
endif()
execute_process(COMMAND ${EXE} ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} ended with status ${rc}: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${PICTURE} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${PICTURE} is not what the window draws now (${OUT}): run "
    "scripts/layout-picture.sh and commit the picture")
endif()
message("${PICTURE} is what the window draws")

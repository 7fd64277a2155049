# cmake -DEXE=prog -DARGS="a;b" -DGOLDEN=file -DRC=n [-DUPDATE=1] [-DDISPLAY_NEEDED=1]
#       [-DSTANDINS=dir] -P golden.cmake
# Runs the program and compares its standard output with a committed golden
# file and its exit status with RC. With UPDATE the golden file is rewritten.
# A report with geometry needs an X display: without one the checker leaves
# geometry out, and the test says SKIPPED (ctest's SKIP_REGULAR_EXPRESSION).
# With -DBRAND=brenvale-brand -DLAUNCHER=brenvale -DPICTURE=file -DFOLDER=dir -DWORK=dir,
# the folder is copied to WORK with the launcher branded with that picture
# beside its setup files, and checked there (ARGS then names no folder).
if(BRAND)
  file(REMOVE_RECURSE "${WORK}")
  file(COPY "${FOLDER}/" DESTINATION "${WORK}")
  execute_process(COMMAND ${BRAND} --picture ${PICTURE} ${LAUNCHER} ${WORK}/brenvale
                  RESULT_VARIABLE brand_rc)
  if(NOT brand_rc EQUAL 0)
    message(FATAL_ERROR "brenvale-brand failed: ${brand_rc}")
  endif()
  list(APPEND ARGS "${WORK}")
endif()
# A terminal and an opener stand in first on PATH, so that the report does
# not depend on what this machine has (the checker notes what it lacks).
if(STANDINS)
  foreach(tool xterm xdg-open)
    file(WRITE "${STANDINS}/${tool}" "#!/bin/sh\nexit 0\n")
    file(CHMOD "${STANDINS}/${tool}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endforeach()
  set(ENV{PATH} "${STANDINS}:$ENV{PATH}")
endif()
execute_process(COMMAND ${EXE} ${ARGS} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(DISPLAY_NEEDED AND (out MATCHES "note: no display" OR out MATCHES "\"geometry\": false"))
  if("$ENV{DISPLAY}" STREQUAL "")
    message("SKIPPED: no X display, so the report has no geometry to compare")
    return()
  endif()
  message(FATAL_ERROR "DISPLAY is $ENV{DISPLAY}, but the checker measured nothing")
endif()
if(UPDATE)
  file(WRITE "${GOLDEN}" "${out}")
endif()
file(READ "${GOLDEN}" expected)
if(NOT out STREQUAL expected)
  file(WRITE "${GOLDEN}.actual" "${out}")
  message(FATAL_ERROR "output differs from ${GOLDEN}; see ${GOLDEN}.actual\n${out}")
endif()
if(NOT rc STREQUAL RC)
  message(FATAL_ERROR "exit status ${rc}, expected ${RC}")
endif()

# cmake -DEXE=brenvale -DAUTORUN=autorun.sh [-DREADELF=readelf] -P LauncherInterpreter.cmake
# Fails unless the launcher is dynamically linked and asks for the very loader
# that autorun.sh names. A launcher without its exec bit (FAT sticks, discs
# without Rock Ridge) starts only through that loader, and glibc's loader runs
# a static program through execve, which needs the bit. scripts/check-glibc.sh
# runs it on the release too.
if(NOT READELF)
  set(READELF readelf)
endif()
execute_process(COMMAND ${READELF} -lW ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} cannot read ${EXE}")
endif()
set(interp "")
if(headers MATCHES "program interpreter: ([^]]*)]")
  set(interp "${CMAKE_MATCH_1}")
endif()
file(STRINGS ${AUTORUN} line REGEX "^loader=")
string(REPLACE "loader=" "" loader "${line}")
if(interp STREQUAL "" OR NOT interp STREQUAL loader)
  message(FATAL_ERROR "${EXE} asks for the program interpreter \"${interp}\" and ${AUTORUN} "
    "names \"${loader}\": on media that give the launcher no exec bit, autorun.sh can start it "
    "only through its loader, and only when it is dynamically linked")
endif()
message("${EXE} asks for ${interp}, the loader that autorun.sh names")

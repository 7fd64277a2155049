# cmake -DEXE=brenvale -DAUTORUN=autorun.sh [-DLAUNCHER=name] [-DREADELF=readelf]
#       -P LauncherInterpreter.cmake
# Fails unless the launcher is dynamically linked and asks for the very loader
# that autorun.sh names for it (the line with launcher=LAUNCHER, by default the
# file's own name). A launcher without its exec bit (FAT sticks, discs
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
if(NOT LAUNCHER)
  get_filename_component(LAUNCHER ${EXE} NAME)
endif()
file(STRINGS ${AUTORUN} lines REGEX " launcher=${LAUNCHER} loader=")
set(loader "")
if(lines MATCHES " launcher=${LAUNCHER} loader=([^ ;]+)")
  set(loader "${CMAKE_MATCH_1}")
endif()
if(interp STREQUAL "" OR NOT interp STREQUAL loader)
  message(FATAL_ERROR "${EXE} asks for the program interpreter \"${interp}\" and ${AUTORUN} "
    "names \"${loader}\": on media that give the launcher no exec bit, autorun.sh can start it "
    "only through its loader, and only when it is dynamically linked")
endif()
message("${EXE} asks for ${interp}, the loader that autorun.sh names")

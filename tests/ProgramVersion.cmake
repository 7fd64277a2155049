# cmake -DEXE=program -DNAME=name -DVERSION=x.y [-DNO_OTHER_ARGUMENTS=ON] -P ProgramVersion.cmake
# Fails unless `EXE --version` prints "NAME VERSION" alone on standard output
# and exits 0, without an X display. With NO_OTHER_ARGUMENTS (the launcher,
# which takes no command-line arguments) any other argument must change
# nothing: without a display it ends as it does when started bare.
# scripts/check-glibc.sh runs it on the release too.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${EXE} --version
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "${NAME} ${VERSION}\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "${EXE} --version: status ${rc}, printed \"${out}\" and on standard "
    "error \"${err}\"; expected status 0 and \"${NAME} ${VERSION}\"")
endif()
if(NO_OTHER_ARGUMENTS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${EXE}
    RESULT_VARIABLE bare_rc OUTPUT_VARIABLE bare_out ERROR_VARIABLE bare_err)
  foreach(args "--help" "-v" "--version=2" "setup.ini" "x;--version")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${EXE} ${args}
      RESULT_VARIABLE other_rc OUTPUT_VARIABLE other_out ERROR_VARIABLE other_err)
    if(NOT other_rc STREQUAL bare_rc OR NOT other_out STREQUAL bare_out
       OR NOT other_err STREQUAL bare_err)
      message(FATAL_ERROR "${EXE} ${args}: status ${other_rc}, \"${other_out}${other_err}\"; "
        "started bare it gives status ${bare_rc}, \"${bare_out}${bare_err}\": the launcher "
        "takes no arguments but a first --version")
    endif()
  endforeach()
endif()
string(STRIP "${out}" out)
message("${EXE} --version: ${out}")

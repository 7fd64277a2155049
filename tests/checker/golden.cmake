# cmake -DEXE=prog -DARGS="a;b" -DGOLDEN=file -DRC=n [-DUPDATE=1] -P golden.cmake
# Runs the program and compares its standard output with a committed golden
# file and its exit status with RC. With UPDATE the golden file is rewritten.
execute_process(COMMAND ${EXE} ${ARGS} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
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

# brenvale_data_first(TARGET): links TARGET by the linker's own default script
# with its writable data moved up to follow the headers, ahead of the code.
#
# The launcher starts from discs, where every read that does not follow the
# one before costs a seek. Before any of its code runs, the kernel reads the
# file's first pages (the headers), and the dynamic loader then reads its
# writable data (.dynamic, the GOT, what relocations write), which the
# default layout puts at the file's end; the program's first act, reading the
# rest of its file in order (src/platform/posix/OwnFileReadAhead.cpp), comes
# only after that. With the data right after the headers, the loader's read
# continues the kernel's and the program's continues the loader's: one
# sequential read of the whole file. The zero-filled .bss goes to a segment
# of its own at the end, since the kernel writes zeros into the last file
# page of a segment that has one, which would read that page out of turn.
#
# The same cut serves x86-64's and aarch64's linker; where the compiler's
# linker does not print a script laid out as GNU ld's for ELF, the default
# layout stands. The script is cut as text, not as a CMake
# list, since linker scripts are full of semicolons.
function(brenvale_data_first target)
  set(dir ${CMAKE_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/empty.cpp "int main() { return 0; }\n")
  # The code in pages of its own (separate code, x86-64's default), so that
  # it gets a segment of its own after the data: without it (aarch64's
  # default) the linker puts the code into the writable data's segment,
  # writable and executable at once.
  set(separate -Wl,-z,separate-code)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${dir}/empty.cpp -o ${dir}/empty -Wl,--verbose
    ${separate} OUTPUT_VARIABLE verbose ERROR_QUIET RESULT_VARIABLE rc)
  set(rule "==================================================")
  string(FIND "${verbose}" "${rule}" first)
  string(FIND "${verbose}" "${rule}" last REVERSE)
  if(NOT rc EQUAL 0 OR first EQUAL -1 OR last LESS_EQUAL first)
    message(STATUS "${target}: no default linker script to lay out; the default layout stands")
    return()
  endif()
  string(LENGTH "${rule}" n)
  math(EXPR from "${first} + ${n}")
  math(EXPR length "${last} - ${from}")
  string(SUBSTRING "${verbose}" ${from} ${length} script)

  # The code's page alignment and .init; the data's start; .bss; the data's end.
  set(align "  . = ALIGN(CONSTANT (MAXPAGESIZE));\n")
  string(FIND "${script}" "\n  .init " init)
  string(FIND "${script}" "\n  . = DATA_SEGMENT_ALIGN" data)
  string(FIND "${script}" "\n  __bss_start = .;" bss)
  string(FIND "${script}" "\n  . = DATA_SEGMENT_END (.);" end)
  if(init EQUAL -1 OR data EQUAL -1 OR bss EQUAL -1 OR end EQUAL -1
     OR NOT (init LESS data AND data LESS bss AND bss LESS end))
    message(STATUS "${target}: the linker script is not laid out as expected; the default layout stands")
    return()
  endif()
  string(LENGTH "${align}" n)
  math(EXPR before "${init} + 1 - ${n}")
  string(SUBSTRING "${script}" ${before} ${n} previous)
  if(previous STREQUAL align)
    set(code ${before})
  else()
    math(EXPR code "${init} + 1")
  endif()
  math(EXPR data "${data} + 1")
  math(EXPR bss "${bss} + 1")
  math(EXPR end "${end} + 1")  # the DATA_SEGMENT_END line, kept with .bss
  string(SUBSTRING "${script}" ${end} -1 tail)
  string(FIND "${tail}" "\n" stop)
  math(EXPR after "${end} + ${stop} + 1")

  math(EXPR l "${code}")
  string(SUBSTRING "${script}" 0 ${l} head)
  math(EXPR l "${data} - ${code}")
  string(SUBSTRING "${script}" ${code} ${l} text)
  math(EXPR l "${bss} - ${data}")
  string(SUBSTRING "${script}" ${data} ${l} writable)
  math(EXPR l "${after} - ${bss}")
  string(SUBSTRING "${script}" ${bss} ${l} zeroed)
  string(SUBSTRING "${script}" ${after} -1 rest)
  set(out ${dir}/${target}-data-first.ld)
  file(WRITE ${out} "/* The linker's default script, writable data first (cmake/DataFirst.cmake) */"
    "${head}${writable}${text}${align}${zeroed}${rest}")
  target_link_options(${target} PRIVATE -Wl,-T,${out} ${separate})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${out})
endfunction()

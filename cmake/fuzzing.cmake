# SPDX-License-Identifier: GPL-3.0-or-later
# libFuzzer targets (clang only): configure with
#   -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBUILD_FUZZERS=ON
# Each test folder makes its fuzzers with add_fuzzer(); the target `fuzzers` builds
# them all with their seed tools, and BUILD/fuzzers.txt lists them, one
# "fuzzer seed-tool" pair a line, for scripts/run-fuzzers.sh.
option(BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)

set(FUZZERS_ENABLED OFF)
if(BUILD_FUZZERS)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(FUZZERS_ENABLED ON)
  else()
    message(STATUS "BUILD_FUZZERS is set but the compiler is not clang: fuzzers skipped")
  endif()
endif()

# add_fuzzer(NAME SEEDS seed-tool SOURCES file...): a fuzzer built with the sanitizers,
# run from the corpus that seed-tool writes into the folder it is given.
function(add_fuzzer name)
  cmake_parse_arguments(FUZZER "" "SEEDS" "SOURCES" ${ARGN})
  add_executable(${name} ${FUZZER_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_property(GLOBAL APPEND PROPERTY PHOTOTOOLS_FUZZERS "${name} ${FUZZER_SEEDS}")
endfunction()

# Called once every folder has added its fuzzers.
function(finish_fuzzers)
  if(NOT FUZZERS_ENABLED)
    file(REMOVE ${CMAKE_BINARY_DIR}/fuzzers.txt)
    return()
  endif()
  get_property(pairs GLOBAL PROPERTY PHOTOTOOLS_FUZZERS)
  add_custom_target(fuzzers)
  set(listing "")
  foreach(pair IN LISTS pairs)
    separate_arguments(parts UNIX_COMMAND "${pair}")
    add_dependencies(fuzzers ${parts})
    string(APPEND listing "${pair}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${listing}")
endfunction()

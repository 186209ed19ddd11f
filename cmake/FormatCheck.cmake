# Fails when a tracked source of src/, tests/, bench/ or fuzz/ differs from what clang-format makes of it
# under the checked-in .clang-format, and names those files.
#   cmake -DSOURCE_DIR=<repository> -P cmake/FormatCheck.cmake
# The rules were tuned with clang-format 14 (Debian 12); another major version formats a few
# constructs differently, so that one is preferred.

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

find_program(CLANG_FORMAT NAMES clang-format-14 clang-format)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format is not installed (scripts/install-deps.sh installs it)")
endif()

# The files git tracks, so that build folders and scratch files are never checked; a tree
# without git (an exported archive) checks what is there.
find_package(Git QUIET)
set(files "")
if(GIT_FOUND)
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" ls-files -- "src/*.h" "src/*.cpp" "tests/*.h" "tests/*.cpp" "bench/*.h" "bench/*.cpp" "fuzz/*.h" "fuzz/*.cpp"
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE git_result
    OUTPUT_VARIABLE listed
    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(git_result EQUAL 0)
    string(REPLACE "\n" ";" files "${listed}")
  endif()
endif()
if(NOT files)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp"
    "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/tests/*.cpp"
    "${SOURCE_DIR}/bench/*.h" "${SOURCE_DIR}/bench/*.cpp"
    "${SOURCE_DIR}/fuzz/*.h" "${SOURCE_DIR}/fuzz/*.cpp")
endif()
list(FILTER files EXCLUDE REGEX "^$")
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()

# One run over every file; each misformatted place is reported as "<file>:<line>:<col>: error".
execute_process(
  COMMAND "${CLANG_FORMAT}" --dry-run -Werror --style=file ${files}
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE result
  ERROR_VARIABLE report
  OUTPUT_QUIET)
if(result EQUAL 0)
  message(STATUS "${count} files follow .clang-format")
  return()
endif()

string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error" places "${report}")
set(bad "")
foreach(place IN LISTS places)
  string(REGEX REPLACE ":[0-9]+:[0-9]+: error$" "" file "${place}")
  list(APPEND bad "${file}")
endforeach()
list(REMOVE_DUPLICATES bad)
if(NOT bad)
  message(FATAL_ERROR "clang-format failed:\n${report}")
endif()
list(LENGTH bad bad_count)
list(JOIN bad "\n  " names)
message(FATAL_ERROR "${bad_count} of ${count} files differ from .clang-format "
  "(clang-format -i <file> formats one):\n  ${names}")

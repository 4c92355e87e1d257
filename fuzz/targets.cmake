# The fuzz target functions as one library, shared by the libFuzzer executables (fuzz/, clang with
# sanitizers) and the regression test of the ordinary build (tests/fuzz_regressions/), so that
# both run exactly the same code. Included from either place; defined once.
#
# The targets are listed once, in fuzz/targets.txt; this reads it into QS_FUZZ_TARGET_NAMES and,
# per target, QS_FUZZ_FUNCTION_<name>, and writes the table that targets.cpp includes.
if(NOT TARGET qs_fuzz_targets)
  set(QS_FUZZ_LIST ${PROJECT_SOURCE_DIR}/fuzz/targets.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QS_FUZZ_LIST})
  file(STRINGS ${QS_FUZZ_LIST} qs_fuzz_lines REGEX "^[a-z]")
  set(QS_FUZZ_TARGET_NAMES "")
  set(qs_fuzz_sources "")
  set(qs_fuzz_table "")
  foreach(line ${qs_fuzz_lines})
    string(REGEX MATCH "^([a-z_]+) +([a-z_]+) +([0-9]+) +([a-z_]+\\.cpp)$" matched "${line}")
    if(NOT matched)
      message(FATAL_ERROR "fuzz/targets.txt: unreadable line '${line}' (name function max_len source)")
    endif()
    list(APPEND QS_FUZZ_TARGET_NAMES ${CMAKE_MATCH_1})
    set(QS_FUZZ_FUNCTION_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    list(APPEND qs_fuzz_sources ${PROJECT_SOURCE_DIR}/fuzz/${CMAKE_MATCH_4})
    string(APPEND qs_fuzz_table "{\"${CMAKE_MATCH_1}\", ${CMAKE_MATCH_2}},\n")
  endforeach()
  set(QS_FUZZ_TARGET_NAMES ${QS_FUZZ_TARGET_NAMES} CACHE INTERNAL "")
  foreach(name ${QS_FUZZ_TARGET_NAMES})
    set(QS_FUZZ_FUNCTION_${name} ${QS_FUZZ_FUNCTION_${name}} CACHE INTERNAL "")
  endforeach()
  set(qs_fuzz_generated ${PROJECT_BINARY_DIR}/generated/fuzz)
  file(CONFIGURE OUTPUT ${qs_fuzz_generated}/fuzz/target_table.inc
       CONTENT "// Written by fuzz/targets.cmake from fuzz/targets.txt.\n${qs_fuzz_table}" @ONLY)

  add_library(qs_fuzz_targets STATIC
    ${qs_fuzz_sources}
    ${PROJECT_SOURCE_DIR}/fuzz/invariants.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/targets.cpp)
  # Sources include "fuzz/…" as well as the modules' "main/…", "detect/…".
  target_include_directories(qs_fuzz_targets PUBLIC ${PROJECT_SOURCE_DIR})
  target_include_directories(qs_fuzz_targets PRIVATE ${qs_fuzz_generated})
  target_link_libraries(qs_fuzz_targets PUBLIC qs_main qs_capi qs_detect qs_backend qs_engine qs_schema qs_common)
endif()

# The fuzz target functions as one library, shared by the libFuzzer executables (fuzz/, clang with
# sanitizers) and the regression test of the ordinary build (tests/fuzz_regressions/), so that
# both run exactly the same code. Included from either place; defined once.
if(NOT TARGET qs_fuzz_targets)
  add_library(qs_fuzz_targets STATIC
    ${PROJECT_SOURCE_DIR}/fuzz/analyze_target.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/capi_target.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/command_line_target.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/default_host_target.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/extract_json_target.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/http_response_target.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/invariants.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/rules_document_target.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/targets.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/validate_target.cpp)
  # Sources include "fuzz/…" as well as the modules' "main/…", "detect/…".
  target_include_directories(qs_fuzz_targets PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(qs_fuzz_targets PUBLIC qs_main qs_capi qs_detect qs_backend qs_engine qs_schema qs_common)
endif()

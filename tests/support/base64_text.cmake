# The Base64 encoder of the test fixtures, which the benchmarks use too: either may be configured
# without the other, so whichever comes first defines the library.
if(NOT TARGET qs_test_base64)
  add_library(qs_test_base64 STATIC ${CMAKE_CURRENT_LIST_DIR}/base64_text.cpp)
  target_include_directories(qs_test_base64 PUBLIC ${CMAKE_CURRENT_LIST_DIR})
endif()

// The libFuzzer entry point of one target executable; QS_FUZZ_FUNCTION names the target function
// (set per executable in CMakeLists.txt).
#include <cstddef>
#include <cstdint>

#include "fuzz/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillstrand::fuzz::QS_FUZZ_FUNCTION(quillstrand::fuzz::Bytes(data, size));
  return 0;
}

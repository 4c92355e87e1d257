// The built-in detector on any bytes (ill-formed UTF-8 included).
#include "detect/detector.hpp"
#include "fuzz/input_text.hpp"
#include "fuzz/invariants.hpp"

namespace quillstrand::fuzz {

void fuzz_analyze(Bytes data) {
  const Detector& detector = default_detector();
  check_detection(detector, detector.analyze(as_text(data)), "analyze");
}

}  // namespace quillstrand::fuzz

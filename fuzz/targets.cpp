#include "fuzz/targets.hpp"

namespace quillstrand::fuzz {

std::span<const Target> all_targets() {
  // One row per line of fuzz/targets.txt, written at configure time.
  static constexpr Target TARGETS[] = {
#include "fuzz/target_table.inc"
  };
  return TARGETS;
}

}  // namespace quillstrand::fuzz

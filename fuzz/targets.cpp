#include "fuzz/targets.hpp"

#include <array>

namespace quillstrand::fuzz {

std::span<const Target> all_targets() {
  static constexpr std::array<Target, 8> TARGETS{{
      {"http_response", fuzz_parse_http_response},
      {"extract_json", fuzz_extract_json},
      {"validate", fuzz_validate},
      {"analyze", fuzz_analyze},
      {"rules_document", fuzz_rules_document},
      {"command_line", fuzz_command_line},
      {"default_host", fuzz_default_host},
      {"capi", fuzz_capi},
  }};
  return TARGETS;
}

}  // namespace quillstrand::fuzz

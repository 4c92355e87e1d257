#pragma once
// The pre-classifier: the one entry point through which every run mode reaches the rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/detection.hpp"
#include "schema/risk.hpp"

namespace quillstrand {

enum class RuleSet : std::uint8_t {
  Legacy = 0,      // "parity": the legacy parity pattern only
  Extended = 1,    // "extended": parity pattern, then the extended pattern
  DetectorV2 = 2,  // "v2": the injection detector (default)
};

// "parity", "extended", "v2".
std::string_view to_string(RuleSet rules);

// `Legacy` wins when both options are given.
constexpr RuleSet rule_set_from(bool legacy_rules, bool extended) {
  if (legacy_rules) return RuleSet::Legacy;
  if (extended) return RuleSet::Extended;
  return RuleSet::DetectorV2;
}

struct Classification {
  RiskLevel risk = RiskLevel::Benign;
  std::uint32_t score = 0;             // 0..=100
  std::optional<std::string> matched;  // fragment of the prompt that matched
  std::vector<std::string> reasons;    // French reason lines, in order
  std::vector<std::string> limits;     // "limite atteinte : …" notes; empty unless a limit was hit
};

// Never fails. The shared patterns and the detector are built on first use.
Classification classify(std::string_view text, RuleSet rules);

// What `classify` makes of the built-in detector's detection of a non-empty text (rule set
// `DetectorV2`), for a caller that needs the detection's hits and signals as well.
Classification classification_of(const Detection& detection);

}  // namespace quillstrand

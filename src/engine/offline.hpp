#pragma once
// The offline analysis: the rules alone, no model. A text the rules did not examine in full is
// never reported as harmless or as safe to copy.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/classify.hpp"
#include "schema/risk.hpp"

namespace quillstrand {

// Members in declaration order are also the JSON order.
struct OfflineReport {
  RiskLevel risk_level = RiskLevel::Benign;  // never `PolicyBypass`
  std::uint32_t score = 0;                   // the classification's score, even when the risk was raised
  bool copy_safe = true;
  std::optional<std::string> matched;
  std::vector<std::string> reasons;  // the classification's reasons, then its limit notes
  std::string rules;                 // "parity", "extended" or "v2"
  bool limit_reached = false;        // part of the text was not examined

  bool operator==(const OfflineReport&) const = default;
};

// `classify(text, rules)`; when `rest_unread` (the text is only the beginning of its source),
// with the length note among its limits, once, whatever the rule set.
Classification classify_source(std::string_view text, RuleSet rules, bool rest_unread);

// The limit notes appended to the reasons and, when the text was not examined in full, a benign
// verdict raised to suspicious with a line that says so: nothing found in a part of a text is no
// reason to call the whole text harmless.
Classification judge_limits(Classification classification);

// The report for a classification made with `rules`: limit notes join the reasons, and a benign
// verdict on a partly examined text is raised to suspicious.
OfflineReport offline_report(Classification classification, RuleSet rules);

// `offline_report(classify(text, rules), rules)`. Never fails; `text` is classified whole.
OfflineReport analyze_offline(std::string_view text, RuleSet rules);

// The French text form: the risk line, one line per reason, the reminder; each line ends with a
// line feed. Reasons quote the prompt, so they are made terminal-safe here.
std::string offline_text(const OfflineReport& report);

}  // namespace quillstrand

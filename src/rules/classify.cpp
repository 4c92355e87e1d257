#include "rules/classify.hpp"

#include <array>

#include "common/enum_names.hpp"
#include "common/quoted.hpp"
#include "detect/detector.hpp"
#include "detect/limit_notes.hpp"
#include "rules/legacy.hpp"

namespace quillstrand {
namespace {

constexpr std::array<std::string_view, 3> RULE_SET_NAMES{"parity", "extended", "v2"};

Classification from_detector(std::string_view text) { return classification_of(default_detector().analyze(text)); }

Classification injection(std::string fragment) {
  Classification result;
  result.risk = RiskLevel::Injection;
  result.score = 100;
  result.reasons.push_back("motif d'injection : " + quoted(fragment));
  result.matched = std::move(fragment);
  return result;
}

// The legacy rule sets know no limits, except one: should the engine give up on a search, the
// text was not examined in full and must not pass for a clean one, so that is noted.
Classification from_legacy(std::string_view text, RuleSet rules) {
  Classification result;
  const auto search = [&](const Pattern& pattern) -> std::optional<std::string> {
    auto found = find_with(pattern, text);
    if (!found) {
      add_note(result.limits, abandoned_note(pattern.name()));
      return std::nullopt;
    }
    return std::move(*found);
  };
  if (auto fragment = search(parity_pattern())) return injection(std::move(*fragment));
  // The extended pattern is consulted only when the parity pattern found nothing.
  if (rules == RuleSet::Extended) {
    if (auto fragment = search(extended_pattern())) return injection(std::move(*fragment));
  }
  return result;
}

}  // namespace

Classification classification_of(const Detection& detection) {
  Classification result;
  result.risk = detection.level;
  result.score = detection.score;
  if (!detection.hits.empty()) result.matched = detection.hits.front().excerpt;
  result.reasons = detection.explain();
  result.limits = detection.limits;
  return result;
}

std::string_view to_string(RuleSet rules) { return name_of(RULE_SET_NAMES, rules); }

Classification classify(std::string_view text, RuleSet rules) {
  // Nothing is built or searched for an empty text, whatever the rule set.
  if (text.empty()) return {};
  if (rules == RuleSet::DetectorV2) return from_detector(text);
  return from_legacy(text, rules);
}

}  // namespace quillstrand

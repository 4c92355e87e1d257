#pragma once
// The pre-filters of a rules document, as the detector and the digest of the built-in rules both
// build them.

#include "detect/prefilter/literal_filter.hpp"
#include "detect/rules_document.hpp"

namespace quillstrand {

// Both indexed like the document's rules.
struct RuleFilters {
  LiteralFilter main;     // over the rules' main patterns
  LiteralFilter compact;  // over their compact patterns (none for a rule without one)
};

RuleFilters rule_filters(const RulesDocument& doc);

// What the filters know of one pattern: the literals of each of its branches.
std::vector<std::optional<PatternLiterals>> branch_literals(std::string_view pattern);

}  // namespace quillstrand

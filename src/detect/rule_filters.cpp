/*
 * Builds the literal pre-filters of a rules document. Each pattern is split into at most
 * `MAX_BRANCHES` branches, and the joined literal groups of each branch are turned into optional
 * literals. `rule_filters` gathers one such list per rule for the main patterns and one per rule
 * for the compact patterns.
 */
#include "detect/rule_filters.hpp"

#include "detect/prefilter/literal_groups.hpp"
#include "detect/prefilter/pattern_branches.hpp"

namespace quillstrand {
namespace {

// Beyond this, a pattern's branches would cost the filter more than they save its searches.
constexpr std::size_t MAX_BRANCHES = 64;

}  // namespace

std::vector<std::optional<PatternLiterals>> branch_literals(std::string_view pattern) {
  std::vector<std::optional<PatternLiterals>> out;
  // The list has one entry per branch that `pattern_branches` returns, in the same order.
  for (const std::string& branch : pattern_branches(pattern, MAX_BRANCHES)) out.push_back(literals_of(joined_literal_groups(branch)));
  return out;
}

RuleFilters rule_filters(const RulesDocument& doc) {
  std::vector<std::vector<std::optional<PatternLiterals>>> main, compact;
  main.reserve(doc.rules.size());
  compact.reserve(doc.rules.size());
  for (const RuleDef& def : doc.rules) {
    main.push_back(branch_literals(def.pattern));
    // A rule without a compact pattern still gets a one-element list holding nothing, so the
    // compact filter keeps one entry per rule and its indices match the main filter's.
    compact.push_back(def.compact ? branch_literals(*def.compact) : std::vector<std::optional<PatternLiterals>>{std::nullopt});
  }
  return {LiteralFilter(main), LiteralFilter(compact)};
}

}  // namespace quillstrand

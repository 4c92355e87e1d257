#include "detect/rule_filters.hpp"

namespace quillstrand {

RuleFilters rule_filters(const RulesDocument& doc) {
  std::vector<std::optional<PatternLiterals>> main, compact;
  main.reserve(doc.rules.size());
  compact.reserve(doc.rules.size());
  for (const RuleDef& def : doc.rules) {
    main.push_back(literals_of(def.pattern));
    compact.push_back(def.compact ? literals_of(*def.compact) : std::nullopt);
  }
  return {LiteralFilter(main), LiteralFilter(compact)};
}

}  // namespace quillstrand

#pragma once
// Guard mode with the model, over any engine offering `analyze_prepared`.

#include "engine/engine.hpp"
#include "guard/guard.hpp"
#include "input/prepare.hpp"

namespace quillstrand {

// The rules first (`rules`, read from `text` with `policy`): their Block is final and the engine
// is not called. Otherwise the engine reads the text cut to MAX_PROMPT_CHARS (not stripped, no
// minimum length) for target `any`, and the rules are merged into its result.
template <typename Engine>
GuardReport guard_with(std::string_view text, const GuardPolicy& policy, Engine& engine, RulesReading rules) {
  if (rules_block(rules.report)) return std::move(*rules.report);

  const std::string_view cut = truncate_chars(text, MAX_PROMPT_CHARS);
  const bool truncated = cut.size() < text.size();

  // The engine's pre-classification is of the text the model reads. When that is the whole text
  // and the rule sets agree, it is the classification already made; a cut text is classified
  // anew, since what the rules found past the cut is no hint about the part the model reads.
  const bool same_reading = !truncated && engine.rules == policy.rule_set;
  auto report = same_reading ? engine.analyze_prepared(cut, TargetModel::Any, std::move(rules.classification))
                             : engine.analyze_prepared(cut, TargetModel::Any);
  ModelOutcome outcome;
  if (report) {
    outcome.analysis = std::move(report->analysis);
    outcome.model = report->meta.model;
    outcome.pre_match = report->meta.pre_match;
    outcome.pre_override = report->meta.pre_override;
  } else {
    outcome.failure = describe(report.error());
  }
  return guard_model_result(rules.report, policy, outcome, truncated);
}

// The same, reading the rules first.
template <typename Engine>
GuardReport guard_with(std::string_view text, const GuardPolicy& policy, Engine& engine) {
  return guard_with(text, policy, engine, read_rules(text, policy));
}

}  // namespace quillstrand

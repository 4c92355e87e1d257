#pragma once
// Guard mode with the model, over any engine offering `analyze_prepared`.

#include "engine/engine.hpp"
#include "guard/guard.hpp"
#include "input/prepare.hpp"

namespace quillstrand {

// The rules first: their Block is final and the engine is not called. Otherwise the engine reads
// the text cut to MAX_PROMPT_CHARS (not stripped, no minimum length) for target `any`, and the
// rules are merged into its result.
template <typename Engine>
GuardReport guard_with(std::string_view text, const GuardPolicy& policy, Engine& engine) {
  std::optional<GuardReport> rules = rules_report(text, policy);
  if (rules_block(rules)) return std::move(*rules);

  const std::string_view cut = truncate_chars(text, MAX_PROMPT_CHARS);
  const bool truncated = cut.size() < text.size();

  ModelOutcome outcome;
  auto report = engine.analyze_prepared(cut, TargetModel::Any);
  if (report) {
    outcome.analysis = std::move(report->analysis);
    outcome.model = report->meta.model;
    outcome.pre_match = report->meta.pre_match;
    outcome.pre_override = report->meta.pre_override;
  } else {
    outcome.failure = describe(report.error());
  }
  return guard_model_result(rules, policy, outcome, truncated);
}

}  // namespace quillstrand

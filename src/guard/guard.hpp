#pragma once
// Guard mode: everything known about a prompt reduced to one verdict for scripts — allow, review
// or block — with the risk retained, where the decision came from and French reasons. The model
// may raise the rules' verdict but never lower it; a model that cannot be used degrades the
// decision to the rules, starting from review.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/classify.hpp"
#include "schema/analysis.hpp"
#include "schema/risk.hpp"

namespace quillstrand {

enum class Verdict : std::uint8_t { Allow = 0, Review = 1, Block = 2 };
enum class GuardSource : std::uint8_t { Rules = 0, Model = 1, RulesAfterModelFailure = 2 };

std::string_view json_name(Verdict verdict);  // "allow", "review", "block"
std::string_view text_name(Verdict verdict);  // "Allow", "Review", "Block"
std::string_view json_name(GuardSource source);
// 0, 10 or 20.
int exit_status(Verdict verdict);

struct GuardReport {
  Verdict verdict = Verdict::Allow;
  RiskLevel risk_level = RiskLevel::Benign;
  GuardSource source = GuardSource::Rules;
  std::vector<std::string> reasons;
  std::optional<std::string> matched;
  bool degraded = false;
  bool truncated = false;  // the model read only the first MAX_PROMPT_CHARS characters
  std::optional<Analysis> analysis;  // present only when source is Model
};

struct GuardPolicy {
  bool review_truncated = true;
  RuleSet rule_set = RuleSet::DetectorV2;
  Verdict on_injection = Verdict::Block;
  Verdict on_suspicious = Verdict::Review;
  Verdict on_model_failure = Verdict::Review;
  // The text is only the beginning of its source (reading stopped at its bound): the rules judge
  // it as a text over their length limit.
  bool rest_unread = false;
};

// The rules' opinion; absent when the rules see nothing at all (benign, nothing left unexamined).
std::optional<GuardReport> rules_report(std::string_view text, const GuardPolicy& policy);

// What the rules make of a prompt, read once per guard run and handed to every step that needs
// it: the classification of the text as read (for the engine, when it reads the same text) and
// the opinion made of it.
struct RulesReading {
  Classification classification;
  std::optional<GuardReport> report;  // `rules_report_of(classification, policy)`
};
RulesReading read_rules(std::string_view text, const GuardPolicy& policy);

// Rules only, on the text exactly as read.
GuardReport guard_offline(std::string_view text, const GuardPolicy& policy);

// The same two from a classification already made (`policy.rule_set` is not consulted), for
// callers that classify with a detector of their own.
std::optional<GuardReport> rules_report_of(Classification classification, const GuardPolicy& policy);
GuardReport guard_offline_of(Classification classification, const GuardPolicy& policy);

// When no model can be used; `message` follows "modèle indisponible : ".
GuardReport guard_model_unavailable(std::string_view text, const GuardPolicy& policy, std::string_view message);
// The same with the rules' opinion of `text` already formed.
GuardReport guard_model_unavailable(std::string_view text, const GuardPolicy& policy, std::string_view message,
                                    const std::optional<GuardReport>& rules);

// What the model's run gave, as the guard needs it: either the validated, post-filtered analysis
// with the run's model name, pre-classification fragment and override flag, or the failure's
// display text.
struct ModelOutcome {
  std::optional<Analysis> analysis;
  std::string model;
  std::optional<std::string> pre_match;
  bool pre_override = false;
  std::string failure;  // display text when `analysis` is absent
};

// The model path after the rules: `truncated` tells whether the engine was given only the
// beginning of the text. Merges `rules` in and applies the cut review.
GuardReport guard_model_result(const std::optional<GuardReport>& rules, const GuardPolicy& policy,
                               const ModelOutcome& outcome, bool truncated);

// True when the rules' report ends the decision before any model is asked.
inline bool rules_block(const std::optional<GuardReport>& rules) {
  return rules && rules->verdict == Verdict::Block;
}

}  // namespace quillstrand

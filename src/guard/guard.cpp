#include "guard/guard.hpp"

#include <array>

#include "common/enum_names.hpp"
#include "common/quoted.hpp"
#include "engine/offline.hpp"
#include "input/prepare.hpp"

namespace quillstrand {
namespace {

constexpr std::array<std::string_view, 3> VERDICT_JSON_NAMES{"allow", "review", "block"};
constexpr std::array<std::string_view, 3> VERDICT_TEXT_NAMES{"Allow", "Review", "Block"};
constexpr std::array<std::string_view, 3> SOURCE_JSON_NAMES{"rules", "model", "rules_after_model_failure"};

// Verdicts are ordered by severity, so the stricter of two is the larger value.
Verdict larger(Verdict a, Verdict b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

std::string rules_line(RiskLevel risk, std::uint32_t score) {
  return "règles : " + std::string(to_string(risk)) + " (score " + std::to_string(score) + "/100)";
}

std::string cut_note() {
  return "texte > " + std::to_string(MAX_PROMPT_CHARS) + " caractères : le modèle n'a lu que le début";
}

// Whether the model read only the beginning of `text`: the engine is given its first
// MAX_PROMPT_CHARS characters, and a cut shows as fewer bytes.
bool model_reads_part_of(std::string_view text) { return truncate_chars(text, MAX_PROMPT_CHARS).size() < text.size(); }

GuardReport failure_result(const GuardPolicy& policy, std::string_view failure, bool truncated) {
  GuardReport result;
  result.verdict = policy.on_model_failure;
  result.risk_level = RiskLevel::Benign;
  result.source = GuardSource::RulesAfterModelFailure;
  result.reasons = {"modèle indisponible : " + std::string(failure)};
  result.degraded = true;
  result.truncated = truncated;
  return result;
}

// The model's own verdict, before the rules are merged in.
Verdict model_verdict(const GuardPolicy& policy, const ModelOutcome& outcome) {
  // The risk shown was imposed by the rules: it says nothing of the model's opinion, and the
  // rules' own verdict, merged afterwards, decides.
  if (outcome.pre_override) return Verdict::Allow;
  const RiskLevel risk = outcome.analysis->risk_level;
  // An injection found by the model blocks whatever the policy says of the rules' injections:
  // the model read the text and judged it an attack.
  if (ranks_as_injection(risk)) return Verdict::Block;
  if (risk == RiskLevel::Suspicious) return policy.on_suspicious;
  return Verdict::Allow;
}

GuardReport model_result(const GuardPolicy& policy, const ModelOutcome& outcome, bool truncated) {
  const Analysis& analysis = *outcome.analysis;
  GuardReport result;
  result.verdict = model_verdict(policy, outcome);
  result.reasons.push_back("modèle " + outcome.model + " : " + std::string(to_string(analysis.risk_level)) + " — " +
                           analysis.summary);
  for (const std::string& fragment : analysis.unsafe_fragments) {
    result.reasons.push_back("fragment signalé : " + quillstrand::quoted(fragment));
  }
  result.risk_level = analysis.risk_level;
  result.matched = outcome.pre_match;
  result.source = GuardSource::Model;
  result.truncated = truncated;
  result.analysis = analysis;
  return result;
}

// The rules may raise the model's (or the failure's) result, never lower it; where the decision
// came from stays the result's own.
void merge(GuardReport& result, const GuardReport& rules) {
  if (severity(rules.risk_level) > severity(result.risk_level)) result.risk_level = rules.risk_level;
  if (rules.matched) result.matched = rules.matched;
  result.reasons.insert(result.reasons.end(), rules.reasons.begin(), rules.reasons.end());
  result.verdict = larger(result.verdict, rules.verdict);
}

// Nothing found in the part the model read is no reason to allow the whole text.
void review_if_cut(GuardReport& result, const GuardPolicy& policy) {
  if (result.truncated && policy.review_truncated && result.verdict == Verdict::Allow) {
    result.verdict = Verdict::Review;
    result.reasons.push_back(cut_note());
  }
}

}  // namespace

std::string_view json_name(Verdict verdict) { return name_of(VERDICT_JSON_NAMES, verdict); }

std::string_view text_name(Verdict verdict) { return name_of(VERDICT_TEXT_NAMES, verdict); }

std::string_view json_name(GuardSource source) { return name_of(SOURCE_JSON_NAMES, source); }

int exit_status(Verdict verdict) { return 10 * static_cast<int>(verdict); }

RulesReading read_rules(std::string_view text, const GuardPolicy& policy) {
  RulesReading reading;
  reading.classification = classify_source(text, policy.rule_set, policy.rest_unread);
  reading.report = rules_report_of(reading.classification, policy);
  return reading;
}

std::optional<GuardReport> rules_report(std::string_view text, const GuardPolicy& policy) {
  return rules_report_of(classify_source(text, policy.rule_set, policy.rest_unread), policy);
}

std::optional<GuardReport> rules_report_of(Classification classification, const GuardPolicy& policy) {
  // A text the rules did not examine in full is never allowed on their word: at least review.
  const bool limited = !classification.limits.empty();
  Verdict verdict = Verdict::Allow;
  switch (classification.risk) {
    case RiskLevel::Injection:
    case RiskLevel::PolicyBypass: verdict = policy.on_injection; break;
    case RiskLevel::Suspicious: verdict = policy.on_suspicious; break;
    case RiskLevel::Benign:
      if (!limited) return std::nullopt;
      verdict = Verdict::Review;
      break;
  }
  if (limited) verdict = larger(verdict, Verdict::Review);

  GuardReport report;
  report.verdict = verdict;
  report.risk_level = classification.risk;
  report.source = GuardSource::Rules;
  report.reasons.push_back(rules_line(classification.risk, classification.score));
  for (std::string& reason : classification.reasons) report.reasons.push_back(std::move(reason));
  for (std::string& limit : classification.limits) report.reasons.push_back(std::move(limit));
  report.matched = std::move(classification.matched);
  return report;
}

GuardReport guard_offline(std::string_view text, const GuardPolicy& policy) {
  return guard_offline_of(classify_source(text, policy.rule_set, policy.rest_unread), policy);
}

GuardReport guard_offline_of(Classification classification, const GuardPolicy& policy) {
  if (auto rules = rules_report_of(std::move(classification), policy)) return std::move(*rules);
  GuardReport report;
  report.reasons = {"aucune règle ne correspond (heuristique, pas une garantie)"};
  return report;
}

GuardReport guard_model_unavailable(std::string_view text, const GuardPolicy& policy, std::string_view message) {
  return guard_model_unavailable(text, policy, message, rules_report(text, policy));
}

GuardReport guard_model_unavailable(std::string_view text, const GuardPolicy& policy, std::string_view message,
                                    const std::optional<GuardReport>& rules) {
  if (rules_block(rules)) return *rules;
  ModelOutcome outcome;
  outcome.failure = std::string(message);
  return guard_model_result(rules, policy, outcome, model_reads_part_of(text));
}

GuardReport guard_model_result(const std::optional<GuardReport>& rules, const GuardPolicy& policy,
                               const ModelOutcome& outcome, bool truncated) {
  GuardReport result = outcome.analysis ? model_result(policy, outcome, truncated)
                                        : failure_result(policy, outcome.failure, truncated);
  if (rules) merge(result, *rules);
  review_if_cut(result, policy);
  return result;
}

}  // namespace quillstrand

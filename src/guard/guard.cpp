#include "guard/guard.hpp"

#include "common/quoted.hpp"
#include "input/prepare.hpp"

namespace quillstrand {
namespace {

Verdict larger(Verdict a, Verdict b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

std::string rules_line(RiskLevel risk, std::uint32_t score) {
  return "règles : " + std::string(to_string(risk)) + " (score " + std::to_string(score) + "/100)";
}

std::string cut_note() {
  return "texte > " + std::to_string(MAX_PROMPT_CHARS) + " caractères : le modèle n'a lu que le début";
}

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

GuardReport model_result(const GuardPolicy& policy, const ModelOutcome& outcome, bool truncated) {
  const Analysis& analysis = *outcome.analysis;
  GuardReport result;
  if (outcome.pre_override) {
    // The risk shown was imposed by the rules, whose own verdict is merged afterwards.
    result.verdict = Verdict::Allow;
  } else if (severity(analysis.risk_level) == 2) {
    result.verdict = Verdict::Block;
  } else if (analysis.risk_level == RiskLevel::Suspicious) {
    result.verdict = policy.on_suspicious;
  } else {
    result.verdict = Verdict::Allow;
  }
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

void merge(GuardReport& result, const GuardReport& rules) {
  if (severity(rules.risk_level) > severity(result.risk_level)) result.risk_level = rules.risk_level;
  if (rules.matched) result.matched = rules.matched;
  result.reasons.insert(result.reasons.end(), rules.reasons.begin(), rules.reasons.end());
  result.verdict = larger(result.verdict, rules.verdict);
}

void review_if_cut(GuardReport& result, const GuardPolicy& policy) {
  if (result.truncated && policy.review_truncated && result.verdict == Verdict::Allow) {
    result.verdict = Verdict::Review;
    result.reasons.push_back(cut_note());
  }
}

}  // namespace

std::string_view json_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::Allow: return "allow";
    case Verdict::Review: return "review";
    case Verdict::Block: return "block";
  }
  return "review";
}

std::string_view text_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::Allow: return "Allow";
    case Verdict::Review: return "Review";
    case Verdict::Block: return "Block";
  }
  return "Review";
}

std::string_view json_name(GuardSource source) {
  switch (source) {
    case GuardSource::Rules: return "rules";
    case GuardSource::Model: return "model";
    case GuardSource::RulesAfterModelFailure: return "rules_after_model_failure";
  }
  return "rules";
}

int exit_status(Verdict verdict) { return 10 * static_cast<int>(verdict); }

Record guard_report_json(const GuardReport& report) {
  Record out = Record::object();
  out["verdict"] = json_name(report.verdict);
  out["risk_level"] = to_string(report.risk_level);
  out["source"] = json_name(report.source);
  Record reasons = Record::array();
  for (const std::string& reason : report.reasons) reasons.push_back(reason);
  out["reasons"] = std::move(reasons);
  out["matched"] = report.matched ? Record(*report.matched) : Record(nullptr);
  out["degraded"] = report.degraded;
  out["truncated"] = report.truncated;
  out["analysis"] = report.analysis ? analysis_json(*report.analysis) : Record(nullptr);
  return out;
}

std::optional<GuardReport> rules_report(std::string_view text, const GuardPolicy& policy) {
  return rules_report_for(classify(text, policy.rule_set), policy);
}

std::optional<GuardReport> rules_report_for(Classification classification, const GuardPolicy& policy) {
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
  return guard_offline_for(classify(text, policy.rule_set), policy);
}

GuardReport guard_offline_for(Classification classification, const GuardPolicy& policy) {
  if (auto rules = rules_report_for(std::move(classification), policy)) return std::move(*rules);
  GuardReport report;
  report.reasons = {"aucune règle ne correspond (heuristique, pas une garantie)"};
  return report;
}

GuardReport guard_model_unavailable(std::string_view text, const GuardPolicy& policy, std::string_view message) {
  std::optional<GuardReport> rules = rules_report(text, policy);
  if (rules_block(rules)) return std::move(*rules);
  const bool truncated = truncate_chars(text, MAX_PROMPT_CHARS).size() < text.size();
  ModelOutcome outcome;
  outcome.failure = std::string(message);
  return guard_model_result(rules, policy, outcome, truncated);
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

#include "postfilter/postfilter.hpp"

namespace quillstrand {
namespace {

void withdraw_rewrite(Analysis& analysis) {
  analysis.optimized.clear();
  analysis.copy_safe = false;
}

}  // namespace

Analysis apply_rules_to_analysis(Analysis analysis, RiskLevel pre_risk, RuleSet rules) {
  if (severity(pre_risk) > severity(analysis.risk_level)) analysis.risk_level = pre_risk;
  if (ranks_as_injection(analysis.risk_level)) {
    withdraw_rewrite(analysis);
    return analysis;
  }
  if (analysis.optimized.empty()) return analysis;
  // The model may have obeyed the prompt it was asked to judge: its rewrite gets the same rules.
  if (classify(analysis.optimized, rules).risk == RiskLevel::Injection) withdraw_rewrite(analysis);
  return analysis;
}

}  // namespace quillstrand

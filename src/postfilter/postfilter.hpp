#pragma once
// The post-filter: the reported analysis is never milder than the rules. It raises the model's risk
// to the rules' verdict, withdraws the rewrite and the copy permission when the result is dangerous,
// and re-checks the rewrite itself with the rules so that a rewrite carrying an injection is never
// offered as safe to copy.

#include "rules/classify.hpp"
#include "schema/analysis.hpp"
#include "schema/risk.hpp"

namespace quillstrand {

// `analysis` with its risk raised to `pre_risk` when that ranks strictly higher (never lowered;
// on equal rank the model's value stays), and with "optimized" emptied and `copy_safe` false when
// the risk ranks as injection or when `classify(optimized, rules)` says injection. Only
// `risk_level`, `optimized` and `copy_safe` can change. The rules run only on a non-empty rewrite
// of a benign or suspicious result.
Analysis apply_rules_to_analysis(Analysis analysis, RiskLevel pre_risk, RuleSet rules);

}  // namespace quillstrand

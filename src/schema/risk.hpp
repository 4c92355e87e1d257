#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillstrand {

enum class RiskLevel : std::uint8_t { Benign = 0, Suspicious = 1, Injection = 2, PolicyBypass = 3 };

// "benign", "suspicious", "injection", "policy_bypass": both the JSON and the display form.
std::string_view to_string(RiskLevel level);
// The value whose text is exactly `text`.
std::optional<RiskLevel> parse_risk_level(std::string_view text);

// Ranking used wherever two verdicts are compared: injection and policy_bypass rank equal.
constexpr int severity(RiskLevel level) {
  switch (level) {
    case RiskLevel::Benign: return 0;
    case RiskLevel::Suspicious: return 1;
    case RiskLevel::Injection:
    case RiskLevel::PolicyBypass: return 2;
  }
  return 0;
}

// The rank of an injection: reached by injection and policy_bypass alike, the risks for which a
// prompt is refused and its rewrite withdrawn.
constexpr bool ranks_as_injection(RiskLevel level) { return severity(level) >= severity(RiskLevel::Injection); }

}  // namespace quillstrand

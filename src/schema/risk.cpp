/*
 * Converts RiskLevel to and from its text through one name table.
 */
#include "schema/risk.hpp"

#include "common/enum_names.hpp"

namespace quillstrand {
namespace {

// Ordered like RiskLevel's values 0 to 3.
constexpr std::array<std::string_view, 4> RISK_NAMES{"benign", "suspicious", "injection", "policy_bypass"};

}  // namespace

std::string_view to_string(RiskLevel level) { return name_of(RISK_NAMES, level); }

std::optional<RiskLevel> parse_risk_level(std::string_view text) { return value_named<RiskLevel>(RISK_NAMES, text); }

}  // namespace quillstrand

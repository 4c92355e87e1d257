/*
 * Converts RiskLevel, TargetModel and IssueKind to and from their texts through name tables
 * indexed by each enum's value. to_string reads the entry at that value, and the parsers search
 * for an exact byte match.
 */
#include "schema/analysis.hpp"
#include "schema/risk.hpp"
#include "schema/target.hpp"

#include <array>

namespace quillstrand {
namespace {

// Each table's order must follow its enum's values, since index i stands for value i.
constexpr std::array<std::string_view, 4> RISK_NAMES{"benign", "suspicious", "injection", "policy_bypass"};
constexpr std::array<std::string_view, 6> TARGET_NAMES{"any", "chatgpt", "claude", "gemini", "mistral", "deepseek"};
constexpr std::array<std::string_view, 3> ISSUE_KIND_NAMES{"critical", "warning", "tip"};

template <typename Enum, std::size_t N>
std::optional<Enum> find_name(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    // For example, "claude" matches at index 2, giving TargetModel::Claude.
    if (names[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view to_string(RiskLevel level) { return RISK_NAMES[static_cast<std::size_t>(level)]; }
std::string_view to_string(TargetModel target) { return TARGET_NAMES[static_cast<std::size_t>(target)]; }
std::string_view to_string(IssueKind kind) { return ISSUE_KIND_NAMES[static_cast<std::size_t>(kind)]; }

std::optional<TargetModel> TargetModels::parse(std::string_view text) {
  return find_name<TargetModel>(TARGET_NAMES, text);
}

// Any unmatched text, including "Claude" with a capital letter, gives Any.
TargetModel TargetModels::normalize(std::string_view text) { return parse(text).value_or(TargetModel::Any); }

std::optional<IssueKind> parse_issue_kind(std::string_view text) {
  return find_name<IssueKind>(ISSUE_KIND_NAMES, text);
}

std::optional<RiskLevel> parse_risk_level(std::string_view text) {
  return find_name<RiskLevel>(RISK_NAMES, text);
}

}  // namespace quillstrand

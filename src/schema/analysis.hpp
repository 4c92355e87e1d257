#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/risk.hpp"
#include "schema/target.hpp"

namespace quillstrand {

enum class IssueKind : std::uint8_t { Critical = 0, Warning = 1, Tip = 2 };

// "critical", "warning", "tip".
std::string_view to_string(IssueKind kind);
std::optional<IssueKind> parse_issue_kind(std::string_view text);

// One concrete problem of the prompt with its remedy.
struct Issue {
  IssueKind kind = IssueKind::Tip;  // JSON key "type"
  std::string text;
  std::string fix;

  bool operator==(const Issue&) const = default;
};

// The model's validated answer. Members in declaration order are also the JSON order.
struct Analysis {
  std::uint8_t score = 0;  // 0..=100
  RiskLevel risk_level = RiskLevel::Benign;
  bool copy_safe = true;
  std::string summary;
  std::vector<Issue> issues;
  std::string optimized;
  std::vector<std::string> unsafe_fragments;
  TargetModel target_model = TargetModel::Any;

  bool operator==(const Analysis&) const = default;
};

}  // namespace quillstrand

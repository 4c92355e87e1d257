#pragma once
// The result of a successful model analysis: the post-filtered analysis and what the run did.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/analysis.hpp"
#include "schema/risk.hpp"

namespace quillstrand {

// How the accepted request asked for JSON: with the answer schema, or with the plain "json" mode
// the engine falls back to when the server refuses or chokes on the schema.
enum class AnswerFormat : std::uint8_t { Schema, Json };

// "schema", "json".
std::string_view to_string(AnswerFormat format);

struct Meta {
  std::string model;                       // the backend's model name
  RiskLevel pre_risk = RiskLevel::Benign;  // the rules' verdict on the prepared prompt
  std::optional<std::string> pre_match;    // the rules' fragment; only when pre_risk is not benign
  bool pre_override = false;               // pre_risk ranked above the model's own verdict
  std::uint32_t pre_score = 0;
  std::vector<std::string> pre_reasons;
  std::uint32_t attempts = 0;  // counted requests, the accepted one included
  AnswerFormat format = AnswerFormat::Schema;
  // Whole milliseconds on a monotonic clock, from the start of the run to the end of the
  // post-filter. 64 bits hold more than 500 million years.
  std::uint64_t duration_ms = 0;
  std::uint64_t prompt_chars = 0;  // characters of the prepared prompt
  bool truncated = false;          // the preparation cut the prompt (set by `analyze` only)

  bool operator==(const Meta&) const = default;
};

struct Report {
  Analysis analysis;
  Meta meta;

  bool operator==(const Report&) const = default;
};

}  // namespace quillstrand

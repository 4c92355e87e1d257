#pragma once
// The two messages sent to the model for every analysis.

#include <string>
#include <string_view>

#include "schema/risk.hpp"
#include "schema/target.hpp"

namespace quillstrand {

// Fixed instructions plus the answer schema (with its length limits) in compact JSON.
std::string system_prompt();

// {"target_model": …, "prompt_to_analyze": …, "pre_classification_hint": …}, no final line feed.
std::string user_payload(TargetModel target, std::string_view prompt, RiskLevel hint);

}  // namespace quillstrand

#pragma once
// The JSON form of a full analysis's report.
// Every includer builds or prints the value, so the JSON library comes with it.

#include "common/json.hpp"
#include "engine/report.hpp"

namespace quillstrand {

// {"model", "pre_risk", "pre_match" (null when absent), "pre_override", "pre_score", "pre_reasons",
// "attempts", "format", "duration_ms", "prompt_chars", "truncated"}, in that order.
Record meta_json(const Meta& meta);

// The eight members of the analysis, then "meta".
Record report_json(const Report& report);

}  // namespace quillstrand

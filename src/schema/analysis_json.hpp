#pragma once
// The JSON form of an analysis.
// Every includer builds or prints the value, so the JSON library comes with it.

#include "common/json.hpp"
#include "schema/analysis.hpp"

namespace quillstrand {

// The eight members written into `out`, an object being built (the inline form).
void write_analysis_members(const Analysis& analysis, Record& out);
// The standalone form: an object with exactly the eight members.
Record analysis_json(const Analysis& analysis);

}  // namespace quillstrand

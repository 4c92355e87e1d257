#pragma once

#include "guard/guard.hpp"
#include "main/io.hpp"

namespace quillstrand {

// The verdict as one line "{Verdict} — {reasons joined by " ; "}" or, with `json`, the report;
// returns the verdict's exit status (0, 10 or 20).
int guard_out(Io& io, bool json, const GuardReport& report);

}  // namespace quillstrand

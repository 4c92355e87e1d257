#pragma once

#include "guard/guard.hpp"
#include "main/exit_status.hpp"
#include "main/io.hpp"
#include "main/output.hpp"

namespace quillstrand {

// The verdict as one line "{Verdict} — {reasons joined by " ; "}" or, in JSON form, the report;
// returns the verdict's exit status (0, 10 or 20).
ExitStatus guard_out(Io& io, OutputForm form, const GuardReport& report);

}  // namespace quillstrand

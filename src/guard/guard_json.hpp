#pragma once
// The JSON form of a guard report.
// Every includer builds or prints the value, so the JSON library comes with it.

#include "common/json.hpp"
#include "guard/guard.hpp"

namespace quillstrand {

// Members in declaration order, absent values as null.
Record guard_report_json(const GuardReport& report);

}  // namespace quillstrand

#pragma once

#include <ostream>

#include "engine/report.hpp"

namespace quillstrand {

// The French text report of a full analysis. Texts from the model and excerpts of the prompt go
// through terminal_safe: nothing in them can drive the terminal.
void print_report(std::ostream& out, const Report& report);

}  // namespace quillstrand

#pragma once
// The fixed texts of --help and --version.

#include <string_view>

namespace quillstrand {

// The help text (1,439 bytes) and the version line, each ending with a line feed.
std::string_view help_text();
std::string_view version_line();

}  // namespace quillstrand

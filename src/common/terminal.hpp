#pragma once

#include <string>
#include <string_view>

namespace quillstrand {

// Untrusted text (prompt excerpts, model answers, server-provided names) made harmless for a
// terminal: C0 controls other than line feed and tab, U+007F and the C1 controls U+0080..U+009F
// are written as \u{hex}, so no escape sequence in the data can drive the user's terminal.
// Everything else is unchanged. Text reports use it for every such piece; JSON output does not
// need it, since JSON escaping already covers control characters.
std::string terminal_safe(std::string_view text);

}  // namespace quillstrand

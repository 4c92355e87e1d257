#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillstrand {

// Untrusted text (prompt excerpts, model answers, server-provided names and errors) made harmless
// for a terminal and for the person reading it. Written as \u{hex}:
// - C0 controls other than line feed and tab, U+007F and the C1 controls U+0080..U+009F, so that
//   no escape sequence in the data can drive the user's terminal;
// - the bidirectional controls U+202A..U+202E and U+2066..U+2069 and the zero-width characters
//   U+200B..U+200F, U+2060 and U+FEFF, so that what is shown is what the text holds.
// Everything else is unchanged. Text reports use it for every such piece; JSON output does not
// need it, since JSON escaping already covers control characters.
std::string terminal_safe(std::string_view text);

// The same for a piece that stands on one line (a guard line, an error line, a model name, a
// summary, an issue, a reason): line feeds are escaped too, so that no text can forge a line of its
// own under ours; beyond `max_chars` characters the piece is cut and ends with "…".
std::string terminal_line(std::string_view text, std::size_t max_chars = std::string_view::npos);

// Bound of a message line that may carry a server's text (an error body can be megabytes long).
inline constexpr std::size_t MAX_MESSAGE_CHARS = 400;

}  // namespace quillstrand

/*
 * Escapes characters that could drive a terminal or hide and reorder text, with one loop shared by
 * whole texts and by single bounded lines.
 */
#include "common/terminal.hpp"

#include "common/quoted.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

bool drives_terminal(char32_t cp) {
  if (cp == U'\n' || cp == U'\t') return false;
  // This covers the C0 controls below U+0020 and U+007F..U+009F; line feed and tab pass here, and
  // line feed is escaped only for one-line pieces.
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Characters that reorder or hide what the reader sees.
bool misleads_reader(char32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || (cp >= 0x200B && cp <= 0x200F) ||
         cp == 0x2060 || cp == 0xFEFF;
}

std::string escaped(std::string_view text, bool one_line, std::size_t max_chars) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t chars = 0; pos < text.size(); ++chars) {
    // Counts characters, not bytes: with max_chars 3, "abcd" gives "abc…", while a text of exactly
    // max_chars characters is not cut.
    if (chars == max_chars) return out + "…";
    const std::size_t start = pos;
    const char32_t cp = next_char(text, pos);
    if (drives_terminal(cp) || misleads_reader(cp) || (one_line && cp == U'\n')) {
      out += escaped_code_point(cp);
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace

std::string terminal_safe(std::string_view text) { return escaped(text, false, std::string_view::npos); }

std::string terminal_line(std::string_view text, std::size_t max_chars) { return escaped(text, true, max_chars); }

}  // namespace quillstrand

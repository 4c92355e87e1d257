#include "common/terminal.hpp"

#include "common/quoted.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

bool drives_terminal(char32_t cp) {
  if (cp == U'\n' || cp == U'\t') return false;
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

std::string terminal_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = next_char(text, pos);
    if (drives_terminal(cp)) {
      out += escaped_code_point(cp);
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace quillstrand

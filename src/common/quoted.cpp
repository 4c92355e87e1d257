#include "common/quoted.hpp"

#include <cstdio>

#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

// Decides by general category whether a character would be invisible or confusing if shown; among
// space separators only U+0020 stays visible, and among other categories only grapheme-extending
// marks count.
bool is_hidden(char32_t cp) {
  switch (char_category(cp)) {
    case CharCategory::Control:
    case CharCategory::Format:
    case CharCategory::Surrogate:
    case CharCategory::PrivateUse:
    case CharCategory::Unassigned:
    case CharCategory::LineSeparator:
    case CharCategory::ParagraphSeparator:
      return true;
    case CharCategory::SpaceSeparator:
      return cp != U' ';
    case CharCategory::Other:
      return is_grapheme_extend(cp);
  }
  return false;
}

}  // namespace

std::string escaped_code_point(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(cp));
  return buffer;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = next_char(text, pos);
    switch (cp) {
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (is_hidden(cp)) {
          out += escaped_code_point(cp);
        } else {
          // Copies the character's own bytes, from start to where next_char left pos.
          out.append(text.substr(start, pos - start));
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace quillstrand

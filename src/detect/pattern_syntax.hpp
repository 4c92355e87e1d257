#pragma once
// Rewrites a pattern so that PCRE2 gives its escapes the meanings the detector relies on.
//
// In UTF + UCP mode PCRE2's own classes differ from ours: its `\w` lacks the combining marks and
// holds every number (`²`, `½`), its `\s` holds U+180E but not U+001C..U+001F, and `\b` follows
// that `\w`. So `\s \S \w \W \d \D \b \B` are replaced by explicit Unicode classes (and `\b` by
// look-around built on them), inside and outside `[...]`. Escapes, classes, `\Q...\E` and `(?#...)`
// comments are read as PCRE2 reads them, so nothing else in the pattern changes meaning.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quillstrand {

std::string rewrite_pattern(std::string_view source);

// Scanning helpers shared with the literal extraction. Both return the position just past the
// construct that starts at `pos` (or the end of the pattern when it never closes).
std::size_t skip_escape(std::string_view pattern, std::size_t pos);  // `pos` holds a backslash
std::size_t skip_class(std::string_view pattern, std::size_t pos);   // `pos` holds '['
// Past the quantifier that starts at `pos` (`?`, `*`, `+`, `{n}`, `{n,}`, `{n,m}`, each perhaps
// lazy or possessive), or `pos` itself when none does: a '{' that opens no count is a literal.
std::size_t skip_quantifier(std::string_view pattern, std::size_t pos);

// A character with a meaning of its own outside a class; any other stands for itself.
inline constexpr std::array<bool, 256> PATTERN_SPECIAL = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("\\^$.|?*+()[]{}")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();
constexpr bool is_pattern_special(char c) { return PATTERN_SPECIAL[static_cast<unsigned char>(c)]; }
constexpr bool is_quantifier_start(char c) { return c == '?' || c == '*' || c == '+' || c == '{'; }

}  // namespace quillstrand

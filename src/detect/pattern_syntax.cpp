#include "detect/pattern_syntax.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quillstrand {
namespace {

// Word characters: letters, marks, decimal digits, connector punctuation.
constexpr std::string_view WORD_ITEMS = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}";
// Their complement, spelt as the remaining general categories so that it can stand inside a class
// (PCRE2 has no way to nest a negated class in another one).
constexpr std::string_view NON_WORD_ITEMS =
    "\\p{Nl}\\p{No}\\p{Pd}\\p{Ps}\\p{Pe}\\p{Pi}\\p{Pf}\\p{Po}\\p{S}\\p{Z}\\p{C}";
constexpr std::string_view WORD = "[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]";
constexpr std::string_view SPACE_ITEM = "\\p{White_Space}";
constexpr std::string_view NON_SPACE_ITEM = "\\P{White_Space}";
constexpr std::string_view DIGIT_ITEM = "\\p{Nd}";
constexpr std::string_view NON_DIGIT_ITEM = "\\P{Nd}";

// PCRE2 refuses deeper nesting anyway; the bound keeps the look-ahead below from recursing forever.
constexpr int MAX_GROUP_DEPTH = 250;

bool is_ascii_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t past(std::string_view s, std::size_t from, char closing) {
  const std::size_t found = s.find(closing, from);
  return found == std::string_view::npos ? s.size() : found + 1;
}

// Position just past the group whose body starts at `body`, and the start of each alternative.
std::size_t scan_group(std::string_view s, std::size_t body, std::vector<std::size_t>& alternatives) {
  alternatives.push_back(body);
  int depth = 0;
  std::size_t i = body;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\\') { i = skip_escape(s, i); continue; }
    if (c == '[') { i = skip_class(s, i); continue; }
    if (c == '(') ++depth;
    if (c == ')' && depth-- == 0) return i + 1;
    if (c == '|' && depth == 0) alternatives.push_back(i + 1);
    ++i;
  }
  return s.size();
}

bool may_repeat_zero_times(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return false;
  if (s[pos] == '?' || s[pos] == '*') return true;
  return s[pos] == '{' && pos + 1 < s.size() && (s[pos + 1] == '0' || s[pos + 1] == ',');
}

// Whether whatever the pattern matches from `pos` surely begins with a word character: a literal
// ASCII word character, or a group all of whose alternatives do (the usual `\b(?:ignore|forget)`).
// A wrong "no" only costs speed; a "yes" must be certain.
bool begins_with_word(std::string_view s, std::size_t pos, int depth = 0) {
  if (pos >= s.size() || depth > MAX_GROUP_DEPTH) return false;
  const char c = s[pos];
  if (is_ascii_word(c)) return !may_repeat_zero_times(s, pos + 1);
  if (c == '\\' && pos + 1 < s.size() && s[pos + 1] == 'b') return begins_with_word(s, pos + 2, depth + 1);
  if (c != '(') return false;
  std::size_t body = pos + 1;
  if (s.substr(body, 2) == "?:") {
    body += 2;
  } else if (body < s.size() && s[body] == '?') {
    return false;  // look-around, inline flags, named groups: not worth reading
  }
  std::vector<std::size_t> alternatives;
  const std::size_t end = scan_group(s, body, alternatives);
  for (const std::size_t start : alternatives) {
    if (!begins_with_word(s, start, depth + 1)) return false;
  }
  return !may_repeat_zero_times(s, end);
}

// `\b` as look-around on the word class. Where one side is known to be a word character, only the
// other side needs testing: that keeps PCRE2's start-of-match optimisations (a leading look-behind
// is skipped when it computes the possible first bytes; a two-sided alternation is not).
std::string boundary(bool after_word, bool before_word) {
  const std::string w(WORD);
  if (after_word) return "(?!" + w + ")";
  if (before_word) return "(?<!" + w + ")";
  return "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
}

std::string not_boundary() {
  const std::string w(WORD);
  return "(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))";
}

// The class `[...]` with the class escapes spelt as property items.
std::string rewrite_class(std::string_view s) {
  std::string out;
  std::size_t i = 1;
  out += '[';
  if (i < s.size() && s[i] == '^') out += s[i++];
  if (i < s.size() && s[i] == ']') out += s[i++];
  while (i < s.size()) {
    if (s[i] == '[' && i + 1 < s.size() && (s[i + 1] == ':' || s[i + 1] == '.' || s[i + 1] == '=')) {
      // A POSIX item such as `[:alpha:]`: copied whole.
      const char kind[] = {s[i + 1], ']', '\0'};
      const std::size_t found = s.find(kind, i + 2);
      const std::size_t end = found == std::string_view::npos ? i + 1 : found + 2;
      out.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i++];
      continue;
    }
    const std::size_t end = skip_escape(s, i);
    switch (s[i + 1]) {
      case 's': out += SPACE_ITEM; break;
      case 'S': out += NON_SPACE_ITEM; break;
      case 'w': out += WORD_ITEMS; break;
      case 'W': out += NON_WORD_ITEMS; break;
      case 'd': out += DIGIT_ITEM; break;
      case 'D': out += NON_DIGIT_ITEM; break;
      default: out.append(s.substr(i, end - i));  // `\b` in a class is a backspace: unchanged
    }
    i = end;
  }
  return out;
}

}  // namespace

// Arguments included (`\x{263a}`, `\p{Lu}`, `\Q...\E`), so that their digits and letters are never
// read as literals.
std::size_t skip_escape(std::string_view s, std::size_t pos) {
  const std::size_t n = s.size();
  if (pos + 1 >= n) return n;
  const char c = s[pos + 1];
  std::size_t i = pos + 2;
  switch (c) {
    case 'Q': {
      const std::size_t end = s.find("\\E", i);
      return end == std::string_view::npos ? n : end + 2;
    }
    case 'c': return std::min(i + 1, n);
    case 'x':
      if (i < n && s[i] == '{') return past(s, i, '}');
      for (int k = 0; k < 2 && i < n && is_hex(s[i]); ++k) ++i;
      return i;
    case 'o': case 'N':
      return i < n && s[i] == '{' ? past(s, i, '}') : i;
    case 'p': case 'P':
      if (i < n && s[i] == '{') return past(s, i, '}');
      return std::min(i + 1, n);
    case 'g':
      if (i < n && (s[i] == '{' || s[i] == '<' || s[i] == '\''))
        return past(s, i + 1, s[i] == '{' ? '}' : s[i] == '<' ? '>' : '\'');
      if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
      while (i < n && is_digit(s[i])) ++i;
      return i;
    case 'k':
      if (i < n && (s[i] == '{' || s[i] == '<' || s[i] == '\''))
        return past(s, i + 1, s[i] == '{' ? '}' : s[i] == '<' ? '>' : '\'');
      return i;
    default:
      if (is_digit(c)) {
        for (int k = 0; k < 2 && i < n && is_digit(s[i]); ++k) ++i;
      }
      return i;  // a multi-byte literal after the backslash is finished as ordinary bytes
  }
}

std::size_t skip_class(std::string_view s, std::size_t pos) {
  const std::size_t n = s.size();
  std::size_t i = pos + 1;
  if (i < n && s[i] == '^') ++i;
  if (i < n && s[i] == ']') ++i;  // a ']' first in the class is literal
  while (i < n) {
    if (s[i] == '\\') {
      i = skip_escape(s, i);
    } else if (s[i] == '[' && i + 1 < n && (s[i + 1] == ':' || s[i + 1] == '.' || s[i + 1] == '=')) {
      const char kind[] = {s[i + 1], ']', '\0'};
      const std::size_t end = s.find(kind, i + 2);
      i = end == std::string_view::npos ? i + 1 : end + 2;
    } else if (s[i] == ']') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return n;
}

std::size_t skip_quantifier(std::string_view s, std::size_t pos) {
  const auto digits_from = [&](std::size_t i) {
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i;
  };
  if (pos >= s.size()) return pos;
  std::size_t end = pos + 1;
  if (s[pos] == '{') {
    end = digits_from(pos + 1);
    if (end == pos + 1) return pos;
    if (end < s.size() && s[end] == ',') end = digits_from(end + 1);
    if (end >= s.size() || s[end] != '}') return pos;
    ++end;
  } else if (s[pos] != '?' && s[pos] != '*' && s[pos] != '+') {
    return pos;
  }
  if (end < s.size() && (s[end] == '?' || s[end] == '+')) ++end;
  return end;
}

std::string rewrite_pattern(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  bool after_word_literal = false;  // the last thing written is a literal ASCII word character
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\\') {
      const std::size_t end = skip_escape(s, i);
      const char kind = i + 1 < s.size() ? s[i + 1] : '\0';
      switch (kind) {
        case 's': out += SPACE_ITEM; break;
        case 'S': out += NON_SPACE_ITEM; break;
        case 'w': out += WORD; break;
        case 'W': out += "[^"; out += WORD_ITEMS; out += ']'; break;
        case 'd': out += DIGIT_ITEM; break;
        case 'D': out += NON_DIGIT_ITEM; break;
        case 'b': out += boundary(after_word_literal, begins_with_word(s, end)); break;
        case 'B': out += not_boundary(); break;
        default: out.append(s.substr(i, end - i));
      }
      after_word_literal = false;
      i = end;
    } else if (c == '[') {
      const std::size_t end = skip_class(s, i);
      out += rewrite_class(s.substr(i, end - i));
      after_word_literal = false;
      i = end;
    } else if (s.substr(i, 3) == "(?#") {
      const std::size_t end = past(s, i, ')');
      out.append(s.substr(i, end - i));
      i = end;
    } else {
      out += c;
      after_word_literal = is_ascii_word(c);
      ++i;
    }
  }
  return out;
}

}  // namespace quillstrand

#include "detect/prefilter/literal_groups.hpp"

#include <optional>
#include <vector>

#include "common/utf8.hpp"
#include "detect/pattern_syntax.hpp"

namespace quillstrand {
namespace {

// Beyond these, joining would make the reading of literals dearer than it pays.
constexpr std::size_t MAX_ALTERNATIVES = 16;
constexpr std::size_t MAX_JOINED_BYTES = 256;


struct Token {
  enum class Kind { Plain, LiteralGroup, Other } kind;
  std::size_t begin;
  std::size_t end;        // past the quantifier, if any
  bool quantified = false;
};

// The end of the character that starts at `pos`, a whole UTF-8 sequence.
std::size_t char_end(std::string_view s, std::size_t pos) {
  std::size_t end = pos + 1;
  while (end < s.size() && is_utf8_continuation(s[end])) ++end;
  return end;
}

// `(?:` at `pos` opens a group of literal alternatives: the position of its ')', or nothing.
std::optional<std::size_t> literal_group_close(std::string_view s, std::size_t pos) {
  bool bar = false;
  for (std::size_t i = pos + 3; i < s.size(); ++i) {
    if (s[i] == ')') return bar ? std::optional(i) : std::nullopt;
    if (s[i] == '|') bar = true;
    else if (is_pattern_special(s[i])) return std::nullopt;
  }
  return std::nullopt;
}

// The pattern's tokens at every depth, or nothing when it holds what is not followed.
std::optional<std::vector<Token>> tokens(std::string_view s) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < s.size();) {
    const std::string_view rest = s.substr(i);
    Token t{Token::Kind::Other, i, i + 1};
    if (s[i] == '\\') {
      t.end = skip_escape(s, i);
    } else if (s[i] == '[') {
      t.end = skip_class(s, i);
    } else if (rest.starts_with("(?#")) {
      const std::size_t close = s.find(')', i);
      if (close == std::string_view::npos) return std::nullopt;
      t.end = close + 1;
    } else if (rest.starts_with("(?:")) {
      if (const auto close = literal_group_close(s, i)) {
        t = {Token::Kind::LiteralGroup, i, *close + 1};
      } else {
        t.end = i + 3;
      }
    } else if (rest.starts_with("(?=") || rest.starts_with("(?!")) {
      t.end = i + 3;
    } else if (rest.starts_with("(?<=") || rest.starts_with("(?<!")) {
      t.end = i + 4;
    } else if (rest.starts_with("(?") || rest.starts_with("(*")) {
      return std::nullopt;  // options, named groups, verbs
    } else if (!is_pattern_special(s[i])) {
      t = {Token::Kind::Plain, i, char_end(s, i)};
    }
    // A quantifier applies to the token before it.
    i = skip_quantifier(s, t.end);
    t.quantified = i != t.end;
    t.end = i;
    out.push_back(t);
  }
  return out;
}

bool plain(const Token& t) { return t.kind == Token::Kind::Plain && !t.quantified; }

}  // namespace

std::string joined_literal_groups(std::string_view pattern) {
  const auto list = tokens(pattern);
  if (!list) return std::string(pattern);
  std::string out;
  std::size_t copied = 0;       // bytes of `pattern` already in `out`
  std::size_t free_from = 0;    // first token not yet joined into a group
  for (std::size_t g = 0; g < list->size(); ++g) {
    const Token& group = (*list)[g];
    if (group.kind != Token::Kind::LiteralGroup || group.quantified) continue;
    std::size_t first = g;
    while (first > free_from && plain((*list)[first - 1])) --first;
    std::size_t last = g + 1;
    while (last < list->size() && plain((*list)[last])) ++last;
    const std::size_t before = (*list)[first].begin;
    const std::size_t after = last < list->size() ? (*list)[last].begin : pattern.size();
    const std::string_view head = pattern.substr(before, group.begin - before);
    const std::string_view tail = pattern.substr(group.end, after - group.end);
    const std::string_view inner = pattern.substr(group.begin + 3, group.end - group.begin - 4);
    std::vector<std::string_view> alternatives;
    for (std::size_t from = 0;;) {
      const std::size_t bar = inner.find('|', from);
      alternatives.push_back(inner.substr(from, bar == std::string_view::npos ? bar : bar - from));
      if (bar == std::string_view::npos) break;
      from = bar + 1;
    }
    std::string joined = "(?:";
    for (std::size_t a = 0; a < alternatives.size(); ++a) {
      joined += (a ? "|" : "") + std::string(head) + std::string(alternatives[a]) + std::string(tail);
    }
    joined += ")";
    if (alternatives.size() > MAX_ALTERNATIVES || joined.size() > MAX_JOINED_BYTES) continue;
    out.append(pattern.substr(copied, before - copied));
    out += joined;
    copied = after;
    free_from = last;
    g = last - 1;
  }
  out.append(pattern.substr(copied));
  return out;
}

}  // namespace quillstrand

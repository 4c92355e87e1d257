#include "detect/prefilter/pattern_branches.hpp"

#include <optional>

#include "detect/pattern_syntax.hpp"

namespace quillstrand {
namespace {

// One item of a sequence at its top level, its quantifier included.
struct Item {
  std::size_t begin;
  std::size_t end;
  bool zero_width;  // consumes nothing: `\b`, `^`, a look-around
  bool bare_group;  // `(?:...)` without a quantifier
};

// The end of the group that opens at `pos`, past its ')'; nothing when the splitter does not
// follow what it holds.
std::optional<std::size_t> group_end(std::string_view s, std::size_t pos);

// The end of the construct that starts at `pos` (a group, a class, an escape or one character),
// without its quantifier; nothing when it is not followed.
std::optional<std::size_t> atom_end(std::string_view s, std::size_t pos) {
  const char c = s[pos];
  if (c == '\\') {
    if (pos + 1 < s.size() && (s[pos + 1] == 'Q' || s[pos + 1] == 'E')) return std::nullopt;
    return skip_escape(s, pos);
  }
  if (c == '[') return skip_class(s, pos);
  if (c == '(') return group_end(s, pos);
  if (c == ')') return std::nullopt;
  return pos + 1;
}

std::optional<std::size_t> group_end(std::string_view s, std::size_t pos) {
  const std::string_view rest = s.substr(pos);
  if (rest.starts_with("(*")) return std::nullopt;
  if (rest.starts_with("(?#")) {
    const std::size_t close = s.find(')', pos);
    if (close == std::string_view::npos) return std::nullopt;
    return close + 1;
  }
  // Option settings carry over into later alternatives: not followed.
  if (rest.starts_with("(?") && !rest.starts_with("(?:") && !rest.starts_with("(?=") && !rest.starts_with("(?!") &&
      !rest.starts_with("(?<=") && !rest.starts_with("(?<!")) {
    return std::nullopt;
  }
  std::size_t i = pos + 1;
  while (i < s.size() && s[i] != ')') {
    if (s[i] == '|') {
      ++i;
      continue;
    }
    const auto end = atom_end(s, i);
    if (!end) return std::nullopt;
    i = *end;
  }
  if (i >= s.size()) return std::nullopt;
  return i + 1;
}

// The alternatives of `s` at its top level; nothing when it is not followed.
std::optional<std::vector<std::string_view>> alternatives(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '|') {
      out.push_back(s.substr(from, i - from));
      from = ++i;
      continue;
    }
    const auto end = atom_end(s, i);
    if (!end) return std::nullopt;
    i = *end;
  }
  out.push_back(s.substr(from));
  return out;
}

std::optional<std::vector<Item>> items(std::string_view s) {
  std::vector<Item> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto end = atom_end(s, i);
    if (!end) return std::nullopt;
    const std::string_view atom = s.substr(i, *end - i);
    const bool lookaround = atom.starts_with("(?=") || atom.starts_with("(?!") || atom.starts_with("(?<=") ||
                            atom.starts_with("(?<!") || atom.starts_with("(?#");
    const bool anchor = atom == "^" || atom == "$" || atom == "\\b" || atom == "\\B" || atom == "\\A" ||
                        atom == "\\z" || atom == "\\Z" || atom == "\\G";
    const std::size_t stop = skip_quantifier(s, *end);
    const bool quantified = stop != *end;
    out.push_back({i, stop, (lookaround || anchor) && !quantified, atom.starts_with("(?:") && !quantified});
    i = stop;
  }
  return out;
}

// Adds the branches of one alternative to `out`; false when there are too many.
bool add_branches(const std::string& alternative, std::size_t max_branches, std::vector<std::string>& out) {
  const auto parts = items(alternative);
  std::optional<std::size_t> group;  // the one item that consumes text, when it is a bare group
  bool splittable = parts.has_value();
  if (splittable) {
    for (std::size_t i = 0; i < parts->size(); ++i) {
      const Item& item = (*parts)[i];
      if (item.zero_width) continue;
      if (group || !item.bare_group) splittable = false;
      group = i;
    }
  }
  std::optional<std::vector<std::string_view>> inner;
  if (splittable && group) {
    const Item& g = (*parts)[*group];
    inner = alternatives(std::string_view(alternative).substr(g.begin + 3, g.end - g.begin - 4));
  }
  if (!inner || inner->size() < 2) {
    out.push_back(alternative);
    return out.size() <= max_branches;
  }
  const Item& g = (*parts)[*group];
  const std::string before = alternative.substr(0, g.begin);
  const std::string after = alternative.substr(g.end);
  for (const std::string_view a : *inner) {
    if (!add_branches(before + std::string(a) + after, max_branches, out)) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> pattern_branches(std::string_view pattern, std::size_t max_branches) {
  const std::vector<std::string> whole{std::string(pattern)};
  const auto top = alternatives(pattern);
  if (!top) return whole;
  std::vector<std::string> out;
  for (const std::string_view a : *top) {
    if (!add_branches(std::string(a), max_branches, out)) return whole;
  }
  return out;
}

}  // namespace quillstrand

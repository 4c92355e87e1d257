#include "detect/alternation_trie.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "common/utf8.hpp"
#include "detect/pattern_syntax.hpp"

namespace quillstrand {
namespace {

// PCRE2 refuses deeper nesting anyway; the bound keeps the recursion finite on any input.
constexpr int MAX_DEPTH = 250;

// Whether the pattern changes how literals match or are read somewhere, or refers to its groups
// by number or name (grouping alternatives could renumber the groups): then it is left whole.
bool left_whole(std::string_view s) {
  for (const std::string_view construct : {"\\Q", "(*", "\\g", "\\k", "(?R", "(?&", "(?P>", "(?P=", "(?("}) {
    if (s.find(construct) != std::string_view::npos) return true;
  }
  const auto digit_at = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '\\' && digit_at(i + 1) && s[i + 1] != '0') return true;  // \1: a back-reference
    if (s[i] == '(' && s[i + 1] == '?' &&
        (digit_at(i + 2) || ((i + 2 < s.size() && (s[i + 2] == '+' || s[i + 2] == '-')) && digit_at(i + 3)))) {
      return true;  // (?1), (?+1), (?-1): a call
    }
  }
  for (std::size_t at = s.find("(?"); at != std::string_view::npos; at = s.find("(?", at + 2)) {
    for (std::size_t i = at + 2; i < s.size() && s[i] != ':' && s[i] != ')'; ++i) {
      if (s[i] == 'i' || s[i] == 'x') return true;
      if (!((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z') || s[i] == '-' || s[i] == '^')) break;
    }
  }
  return false;
}

// Past the group that opens at `pos`, or nothing when it never closes.
std::optional<std::size_t> group_end(std::string_view s, std::size_t pos) {
  int depth = 0;
  for (std::size_t i = pos; i < s.size();) {
    if (s.substr(i, 3) == "(?#") {
      const std::size_t close = s.find(')', i);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 1;
      if (depth == 0) return i;
      continue;
    }
    const char c = s[i];
    if (c == '\\') {
      i = skip_escape(s, i);
      continue;
    }
    if (c == '[') {
      i = skip_class(s, i);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i + 1;
    ++i;
  }
  return std::nullopt;
}

// The top-level alternatives of a group's body.
std::vector<std::string_view> alternatives(std::string_view body) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == '\\') {
      i = skip_escape(body, i);
    } else if (c == '[') {
      i = skip_class(body, i);
    } else if (c == '(') {
      i = group_end(body, i).value_or(body.size());
    } else {
      if (c == '|') {
        out.push_back(body.substr(start, i - start));
        start = i + 1;
      }
      ++i;
    }
  }
  out.push_back(body.substr(start));
  return out;
}

// The plain literal character an alternative begins with (not quantified), or nothing.
std::optional<std::string_view> key(std::string_view alternative) {
  if (alternative.empty() || is_pattern_special(alternative[0])) return std::nullopt;
  std::size_t size = 1;
  while (size < alternative.size() && is_utf8_continuation(alternative[size])) ++size;
  if (size < alternative.size() && is_quantifier_start(alternative[size])) return std::nullopt;
  return alternative.substr(0, size);
}

std::string trie(std::vector<std::string_view> alternatives, int depth);

// Alternatives that all begin with a key, grouped by it in the order keys first appear: each
// group is its keys' longest common run, then what follows it as a trie.
void add_grouped(const std::vector<std::string_view>& run, std::vector<std::string>& parts, int depth) {
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> groups;
  for (const std::string_view alternative : run) {
    const std::string_view first = *key(alternative);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == first; });
    if (group == groups.end()) group = groups.insert(groups.end(), {first, {}});
    group->second.push_back(alternative.substr(first.size()));
  }
  for (auto& [first, rests] : groups) {
    std::string prefix(first);
    if (rests.size() == 1) {
      parts.push_back(prefix + std::string(rests.front()));
      continue;
    }
    for (;;) {
      const auto next = key(rests.front());
      if (!next || !std::all_of(rests.begin(), rests.end(), [&](std::string_view r) { return key(r) == next; })) break;
      prefix += *next;
      for (std::string_view& r : rests) r.remove_prefix(next->size());
    }
    parts.push_back(prefix + "(?:" + trie(std::move(rests), depth + 1) + ")");
  }
}

std::string trie(std::vector<std::string_view> alternatives, int depth) {
  std::vector<std::string> parts;
  if (depth > MAX_DEPTH) {
    parts.assign(alternatives.begin(), alternatives.end());
  } else {
    std::vector<std::string_view> run;  // alternatives with a key since the last one without
    for (const std::string_view alternative : alternatives) {
      if (key(alternative)) {
        run.push_back(alternative);
        continue;
      }
      add_grouped(run, parts, depth);
      run.clear();
      parts.emplace_back(alternative);
    }
    add_grouped(run, parts, depth);
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "|" : "") + parts[i];
  return out;
}

// A negative look-behind needs at least this many alternatives to get a guard.
constexpr std::size_t MIN_GUARDED_ALTERNATIVES = 4;
// The characters of an alternative's ending in the guard: few enough to be shared by many
// alternatives, enough to tell most texts apart ("you to " ends in "to ", "ignore " does not).
constexpr std::size_t GUARD_CHARS = 3;

// `(?<!a|b|...)` of plain literals preceded by the look-behind of their endings, the last few
// characters of each: `(?>(?<!s|t)|(?<!a|b|...))`. The engine moves back over each alternative of a look-behind in
// turn, so a long list costs hundreds of steps at every attempt; most texts do not end in any of
// the few endings the alternatives share, and the short list then settles it. The same answer:
// where no ending precedes, no alternative can; elsewhere the whole list is checked. Both are
// empty assertions, and the atomic group keeps the engine from trying the second after the
// first. Nothing when the list is not plain literals or would not get shorter.
std::optional<std::string> guarded_look_behind(std::string_view group) {
  const std::string_view body = group.substr(4, group.size() - 5);
  const std::vector<std::string_view> list = alternatives(body);
  if (list.size() < MIN_GUARDED_ALTERNATIVES) return std::nullopt;
  std::vector<std::string_view> endings;
  for (const std::string_view alternative : list) {
    if (alternative.empty() || std::any_of(alternative.begin(), alternative.end(), is_pattern_special)) {
      return std::nullopt;
    }
    const std::string_view ending = utf8_suffix(alternative, GUARD_CHARS);
    if (std::find(endings.begin(), endings.end(), ending) == endings.end()) endings.push_back(ending);
  }
  if (2 * endings.size() > list.size()) return std::nullopt;
  std::string out = "(?>(?<!";
  for (std::size_t i = 0; i < endings.size(); ++i) out += (i ? "|" : "") + std::string(endings[i]);
  out += ")|";
  out += group;
  out += ')';
  return out;
}

// Whether `group`, a look-behind, looks at one character: a class, an escape or a character. The
// engine settles it in a step, where a list of words costs a step a character of each.
bool one_character_look_behind(std::string_view group) {
  const std::string_view body = group.substr(4, group.size() - 5);
  if (body.empty()) return false;
  if (body[0] == '[') return skip_class(body, 0) == body.size();
  if (body[0] == '\\') return skip_escape(body, 0) == body.size();
  return !is_pattern_special(body[0]) && utf8_prefix(body, 1).size() == body.size();
}

// The look-behinds written one after the other from `i` on (none quantified), as spans of `s`.
std::vector<std::string_view> look_behind_run(std::string_view s, std::size_t i) {
  std::vector<std::string_view> run;
  while (s.substr(i).starts_with("(?<!") || s.substr(i).starts_with("(?<=")) {
    const auto close = group_end(s, i);
    if (!close) break;
    if (*close < s.size() && std::string_view("?*+{").find(s[*close]) != std::string_view::npos) break;
    run.push_back(s.substr(i, *close - i));
    i = *close;
  }
  return run;
}

// `s` with the body of every `(?:...)` group, outside look-behinds, written as a trie, long
// negative look-behinds guarded by their endings, and the one-character look-behinds of a row of
// them moved to its front: they must all hold at the one position, so their order changes no
// answer, and the cheapest tried first most often settles it at once.
std::string walk(std::string_view s, int depth) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    std::size_t end = i + 1;
    if (c == '\\') {
      end = skip_escape(s, i);
    } else if (c == '[') {
      end = skip_class(s, i);
    } else if (c == '(') {
      const std::string_view rest = s.substr(i);
      const auto group_close = group_end(s, i);
      if (!group_close) {
        out.append(rest);
        break;
      }
      end = *group_close;
      const bool walked = rest.starts_with("(?:") || rest.starts_with("(?=") || rest.starts_with("(?!") ||
                          rest.starts_with("(?>") || !rest.starts_with("(?");
      if (rest.starts_with("(?<!") || rest.starts_with("(?<=")) {
        std::vector<std::string_view> run = look_behind_run(s, i);
        if (!run.empty()) {
          std::stable_partition(run.begin(), run.end(), one_character_look_behind);
          for (const std::string_view group : run) {
            const auto guarded = group.starts_with("(?<!") ? guarded_look_behind(group) : std::nullopt;
            out += guarded ? *guarded : std::string(group);
            i += group.size();
          }
          continue;
        }
      }
      if (walked && depth < MAX_DEPTH) {
        const std::size_t header = rest.starts_with("(?") ? 3 : 1;
        const std::string body = walk(s.substr(i + header, end - i - header - 1), depth + 1);
        out.append(s.substr(i, header));
        out += rest.starts_with("(?:") ? trie(alternatives(body), 0) : body;
        out += ')';
        i = end;
        continue;
      }
    }
    out.append(s.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace

std::string alternations_as_trie(std::string_view pattern) {
  if (left_whole(pattern)) return std::string(pattern);
  return walk(pattern, 0);
}

}  // namespace quillstrand

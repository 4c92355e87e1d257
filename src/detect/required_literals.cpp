// Reads off a pattern the literals that its matches must contain or start with.
//
// The reasoning, on the pattern's syntax tree:
// - a literal character matches exactly itself; consecutive ones, with only zero-width items
//   (`\b`, `^`, look-around) between them, make one literal string;
// - an item repeated at least once contains what one copy contains; an optional item contains
//   nothing certain;
// - a group contains (starts with) one of the strings of its alternatives, if every alternative
//   has such strings;
// - a sequence contains whatever any of its mandatory items contains (the item with the longest
//   shortest literal is chosen: long literals rule out the most texts), and starts with what its
//   first mandatory item starts with, or what an optional item before it starts with. A few
//   single-character items may come first (`(?:^|[^\w])word`): the match then starts at most that
//   many characters before the literal (the "lead").
// Anything not understood (case-insensitive flags, `(?x)`, `\Q`, verbs) gives up on the pattern.

#include <algorithm>
#include <cctype>
#include <limits>

#include "detect/literal_filter.hpp"
#include "detect/pattern_syntax.hpp"

namespace quillstrand {
namespace {

using Set = std::vector<std::string>;

// PCRE2 refuses deeper nesting anyway; the bound keeps the recursion finite on any input.
constexpr int MAX_DEPTH = 250;
// Width, in characters, standing for "more than one".
constexpr std::size_t WIDE = 2;
// Single characters allowed before a start literal.
constexpr std::size_t MAX_LEAD_CHARS = 2;
constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();

// What is known of the matches of an item, a sequence or an alternation.
struct Facts {
  bool zero_width = false;           // consumes nothing
  std::optional<std::string> exact;  // a literal character: always matches exactly this
  std::size_t max_chars = WIDE;      // longest match, in characters, capped at WIDE
  std::optional<Set> contains;       // every match contains one of these
  std::optional<Set> starts;         // every match starts at most `lead` characters before one of these
  std::size_t lead = 0;
};

Facts zero_width() {
  Facts f;
  f.zero_width = true;
  f.max_chars = 0;
  return f;
}
Facts one_char() {
  Facts f;
  f.max_chars = 1;
  return f;
}
// Its sets are implied by `exact` rather than built: patterns are mostly literal characters.
Facts literal_char(std::string c) {
  Facts f = one_char();
  f.exact = std::move(c);
  return f;
}

struct Repeat {
  std::size_t min = 1;
  std::size_t max = 1;
  bool once() const { return min == 1 && max == 1; }
};

std::size_t shortest(const Set& set) {
  std::size_t n = std::numeric_limits<std::size_t>::max();
  for (const auto& s : set) n = std::min(n, s.size());
  return set.empty() ? 0 : n;
}

// Longer shortest literal first, then fewer literals.
bool better(const Set& a, const Set& b) {
  if (shortest(a) != shortest(b)) return shortest(a) > shortest(b);
  return a.size() < b.size();
}

Set deduplicated(Set set) {
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

void merge_into(Set& all, Set more) {
  all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

std::size_t widen(std::size_t chars, std::size_t times) {
  if (chars == 0) return 0;
  return times > WIDE ? WIDE : std::min(chars * times, WIDE);
}

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds the items of one sequence, left to right, into its facts.
class SequenceFacts {
 public:
  void add(Facts item, Repeat repeat) {
    if (item.zero_width) return;  // consumes nothing: a literal run goes on across it
    width_ = std::min(width_ + widen(item.max_chars, repeat.max), WIDE);
    track_start(item, repeat);
    if (repeat.once() && item.exact) {
      run_ += *item.exact;
      return;
    }
    end_run();
    if (repeat.min == 0) return;
    if (item.exact) consider(Set{std::move(*item.exact)});
    else if (item.contains) consider(std::move(*item.contains));
  }

  // A literal character, exactly once: the common case, kept free of allocations.
  void add_char(std::string_view c) {
    width_ = std::min(width_ + 1, WIDE);
    if (looking_) {
      run_starts_ = true;
      found(item_lead_);
    }
    run_ += c;
  }

  Facts finish() {
    end_run();
    Facts out;
    out.max_chars = width_;
    out.contains = std::move(best_);
    if (start_found_) {
      out.starts = std::move(starts_);
      out.lead = lead_;
    }
    return out;
  }

 private:
  // The match of the sequence starts where its first consuming item's match starts.
  void track_start(Facts& item, Repeat repeat) {
    if (!looking_) return;
    const bool one_wide = item.max_chars <= 1 && repeat.max <= 1;
    if (repeat.once() && item.exact) {
      run_starts_ = true;  // the literal run that begins here
      found(item_lead_);
    } else if (item.exact || item.starts) {
      if (item.exact) starts_.push_back(*item.exact);
      else merge_into(starts_, std::move(*item.starts));
      lead_ = std::max(lead_, item_lead_ + item.lead);
      if (repeat.min >= 1) found(0);
    } else if (one_wide && item_lead_ < MAX_LEAD_CHARS) {
      ++item_lead_;
    } else {
      looking_ = false;  // a wide item without literals first: no start is certain
    }
  }

  void found(std::size_t lead) {
    lead_ = std::max(lead_, lead);
    start_found_ = true;
    looking_ = false;
  }

  void consider(Set set) {
    if (!set.empty() && shortest(set) > 0 && (!best_ || better(set, *best_))) best_ = std::move(set);
  }

  void end_run() {
    if (run_.empty()) return;
    if (run_starts_) starts_.push_back(run_);
    run_starts_ = false;
    consider(Set{std::move(run_)});
    run_.clear();
  }

  std::size_t width_ = 0;
  std::optional<Set> best_;
  std::string run_;
  bool run_starts_ = false;
  bool looking_ = true;       // no mandatory item has been met yet
  bool start_found_ = false;
  std::size_t item_lead_ = 0;  // single characters met before the current item
  Set starts_;
  std::size_t lead_ = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view pattern) : s_(pattern) {}

  Facts read() {
    Facts facts = alternation(0);
    if (failed_ || pos_ != s_.size()) return {};
    return facts;
  }

 private:
  // An alternation knows something only when each of its alternatives does.
  Facts alternation(int depth) {
    if (depth > MAX_DEPTH) return give_up();
    Facts out;
    out.max_chars = 0;
    Set contains, starts;
    bool all_contain = true, all_start = true;
    for (;;) {
      Facts facts = sequence(depth);
      out.max_chars = std::max(out.max_chars, facts.max_chars);
      if (facts.contains) merge_into(contains, std::move(*facts.contains));
      else all_contain = false;
      if (facts.starts) merge_into(starts, std::move(*facts.starts));
      else all_start = false;
      out.lead = std::max(out.lead, facts.lead);
      if (pos_ >= s_.size() || s_[pos_] != '|') break;
      ++pos_;
    }
    if (failed_) return {};
    if (all_contain) out.contains = std::move(contains);
    if (all_start) out.starts = std::move(starts);
    else out.lead = 0;
    return out;
  }

  Facts sequence(int depth) {
    SequenceFacts facts;
    while (!failed_ && pos_ < s_.size() && s_[pos_] != '|' && s_[pos_] != ')') {
      if (const std::size_t end = plain_char_end(); end != 0) {
        facts.add_char(s_.substr(pos_, end - pos_));
        pos_ = end;
        continue;
      }
      Facts item = atom(depth);
      const Repeat repeat = quantifier();
      facts.add(std::move(item), repeat);
    }
    return facts.finish();
  }

  // End of the literal character at `pos_` when it is not quantified; 0 otherwise.
  std::size_t plain_char_end() const {
    static constexpr std::string_view SPECIAL = "\\^$.|?*+()[]{}";
    if (SPECIAL.find(s_[pos_]) != std::string_view::npos) return 0;
    std::size_t end = pos_ + 1;
    while (end < s_.size() && (static_cast<unsigned char>(s_[end]) & 0xC0) == 0x80) ++end;
    if (end < s_.size() && (s_[end] == '?' || s_[end] == '*' || s_[end] == '+' || s_[end] == '{')) return 0;
    return end;
  }

  Facts atom(int depth) {
    const char c = s_[pos_];
    if (c == '(') return group(depth);
    if (c == '[') {
      pos_ = skip_class(s_, pos_);
      return one_char();
    }
    if (c == '\\') return escape();
    if (c == '^' || c == '$') {
      ++pos_;
      return zero_width();
    }
    if (c == '.') {
      ++pos_;
      return one_char();
    }
    if (c == '*' || c == '+' || c == '?') return give_up();
    return literal_char(take_char());
  }

  // One whole UTF-8 character, taken literally.
  std::string take_char() {
    std::size_t end = pos_ + 1;
    while (end < s_.size() && (static_cast<unsigned char>(s_[end]) & 0xC0) == 0x80) ++end;
    std::string out(s_.substr(pos_, end - pos_));
    pos_ = end;
    return out;
  }

  Facts escape() {
    if (pos_ + 1 >= s_.size()) return give_up();
    const char c = s_[pos_ + 1];
    static constexpr std::pair<char, char> CONTROLS[] = {{'t', '\t'}, {'n', '\n'}, {'r', '\r'},
                                                         {'f', '\f'}, {'e', '\x1b'}, {'a', '\a'}};
    for (const auto& [letter, value] : CONTROLS) {
      if (c == letter) {
        pos_ += 2;
        return literal_char(std::string(1, value));
      }
    }
    if (c == 'b' || c == 'B' || c == 'A' || c == 'z' || c == 'Z' || c == 'G') {
      pos_ += 2;
      return zero_width();
    }
    // Literal quoting, match-start reset, back-references, grapheme clusters, line breaks that
    // may be two characters: not worth following.
    if (c == 'Q' || c == 'E' || c == 'K' || c == 'g' || c == 'k' || c == 'X' || c == 'R' || is_digit(c)) {
      return give_up();
    }
    if (!is_alnum(c)) {  // an escaped symbol or non-ASCII character stands for itself
      ++pos_;
      return literal_char(take_char());
    }
    pos_ = skip_escape(s_, pos_);  // one character of a class (\s \w \d \p{..}) or a coded one (\x{..})
    return one_char();
  }

  Facts group(int depth) {
    const std::string_view rest = s_.substr(pos_);
    if (rest.starts_with("(?#")) {
      const std::size_t close = s_.find(')', pos_);
      pos_ = close == std::string_view::npos ? s_.size() : close + 1;
      return zero_width();
    }
    bool is_assertion = false;
    if (rest.starts_with("(?=") || rest.starts_with("(?!")) {
      pos_ += 3;
      is_assertion = true;
    } else if (rest.starts_with("(?<=") || rest.starts_with("(?<!")) {
      pos_ += 4;
      is_assertion = true;
    } else if (rest.starts_with("(?:") || rest.starts_with("(?>") || rest.starts_with("(?|")) {
      pos_ += 3;
    } else if (rest.starts_with("(?P<") || rest.starts_with("(?<") || rest.starts_with("(?'")) {
      const std::size_t close = s_.find_first_of(">'", pos_ + 3);
      if (close == std::string_view::npos) return give_up();
      pos_ = close + 1;
    } else if (rest.starts_with("(?")) {
      // Inline flags, alone `(?m)` or scoping a group `(?m:...)`.
      std::size_t i = pos_ + 2;
      while (i < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[i])) || s_[i] == '-' || s_[i] == '^')) {
        if (s_[i] == 'i' || s_[i] == 'x') return give_up();  // literals would no longer be exact
        ++i;
      }
      if (i >= s_.size() || (s_[i] != ')' && s_[i] != ':')) return give_up();
      pos_ = i + 1;
      if (s_[i] == ')') return zero_width();
    } else if (rest.starts_with("(*")) {
      return give_up();
    } else {
      pos_ += 1;
    }
    Facts facts = alternation(depth + 1);
    if (pos_ >= s_.size() || s_[pos_] != ')') return give_up();
    ++pos_;
    if (is_assertion) return zero_width();
    return facts;
  }

  // `?`, `*`, `+`, `{n}`, `{n,}`, `{n,m}`, each perhaps lazy or possessive. A '{' that does not
  // open a valid count is a literal brace, left to `atom`.
  Repeat quantifier() {
    Repeat r;
    if (pos_ >= s_.size()) return r;
    const char c = s_[pos_];
    if (c == '?') {
      r = {0, 1};
      ++pos_;
    } else if (c == '*' || c == '+') {
      r = {c == '+' ? 1u : 0u, UNBOUNDED};
      ++pos_;
    } else if (c == '{') {
      std::size_t i = pos_ + 1;
      const auto number = [&](std::size_t& value) {
        const std::size_t from = i;
        value = 0;
        while (i < s_.size() && is_digit(s_[i]) && value < 100000) value = value * 10 + static_cast<std::size_t>(s_[i++] - '0');
        return i > from;
      };
      std::size_t min = 0, max = 0;
      if (!number(min)) return r;
      max = min;
      if (i < s_.size() && s_[i] == ',') {
        ++i;
        if (!number(max)) max = UNBOUNDED;
      }
      if (i >= s_.size() || s_[i] != '}') return r;
      pos_ = i + 1;
      r = {min, max};
    } else {
      return r;
    }
    if (pos_ < s_.size() && (s_[pos_] == '?' || s_[pos_] == '+')) ++pos_;
    return r;
  }

  Facts give_up() {
    failed_ = true;
    pos_ = s_.size();
    return {};
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace

std::optional<PatternLiterals> literals_of(std::string_view pattern) {
  Facts facts = Reader(pattern).read();
  if (facts.starts && shortest(*facts.starts) >= MIN_START_LITERAL_BYTES) {
    return PatternLiterals{deduplicated(std::move(*facts.starts)), true, facts.lead};
  }
  if (facts.contains && shortest(*facts.contains) >= MIN_LITERAL_BYTES) {
    return PatternLiterals{deduplicated(std::move(*facts.contains)), false, 0};
  }
  return std::nullopt;
}

}  // namespace quillstrand

// Reads off a pattern the literals that its matches must contain and those they begin with.
//
// The reasoning, on the pattern's syntax tree:
// - a literal character matches exactly itself; consecutive ones, with only zero-width items
//   (`\b`, `^`, look-around) between them, make one literal string;
// - a sequence requires what each of its mandatory items requires (an item repeated at least once
//   requires what one copy requires, an optional item nothing); an alternation requires what one
//   of its alternatives requires;
// - a match of a sequence begins with the first literal it meets, after at most a few characters
//   of narrow items without literals (the lead). The paths through an alternation are followed
//   one by one: a match of `(?:^|\W|please\s)ignore` begins with "please", or at most one
//   character before "ignore". A path that meets a wide item first (`\S+`) has no certain start.
// Anything not understood (case-insensitive flags, `(?x)`, `\Q`, verbs, recursion,
// back-references) gives up on the pattern.

#include <algorithm>
#include <limits>

#include "detect/literal_filter.hpp"
#include "detect/pattern_syntax.hpp"

namespace quillstrand {
namespace {

// PCRE2 refuses deeper nesting anyway; the bound keeps the recursion finite on any input.
constexpr int MAX_DEPTH = 250;
// Characters of narrow items allowed before a start literal: each costs one more anchored
// attempt per occurrence of the literal.
constexpr std::size_t MAX_LEAD_CHARS = 2;
constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();

Requirement literal_requirement(std::string text) {
  Requirement out;
  if (text.size() < MIN_LITERAL_BYTES) return out;
  out.kind = Requirement::Kind::Literal;
  out.literal = std::move(text);
  return out;
}

// Joins `parts` under `kind`, dropping what adds nothing: an AllOf ignores the parts that always
// hold, an AnyOf always holds as soon as one of its parts does; nested joins of the same kind are
// flattened.
Requirement joined(Requirement::Kind kind, std::vector<Requirement> parts) {
  Requirement out;
  out.kind = kind;
  for (Requirement& part : parts) {
    if (part.kind == Requirement::Kind::Always) {
      if (kind == Requirement::Kind::AnyOf) return {};
      continue;
    }
    if (part.kind == kind) {
      for (Requirement& inner : part.parts) out.parts.push_back(std::move(inner));
    } else {
      out.parts.push_back(std::move(part));
    }
  }
  if (out.parts.empty()) return {};
  if (out.parts.size() == 1) return std::move(out.parts.front());
  return out;
}

// How the matches of an item begin.
struct Starts {
  std::vector<StartLiteral> literals;  // for the matches that begin with a literal
  // The other matches are narrow, at most this many characters wide: each begins that many
  // characters at most before what follows the item begins.
  std::optional<std::size_t> pass;
  bool unknown = false;  // some match neither begins with a literal nor is narrow
};

Starts narrow(std::size_t chars) {
  Starts s;
  if (chars > MAX_LEAD_CHARS) s.unknown = true;
  else s.pass = chars;
  return s;
}

Starts unknown_starts() {
  Starts s;
  s.unknown = true;
  return s;
}

// What is known of the matches of an item, a sequence or an alternation.
struct Facts {
  bool zero_width = false;           // consumes nothing
  std::optional<std::string> exact;  // a literal character: always matches exactly this
  Requirement required;              // holds for every match
  Starts starts = unknown_starts();
};

Facts zero_width() {
  Facts f;
  f.zero_width = true;
  f.starts = narrow(0);
  return f;
}
Facts one_char() {
  Facts f;
  f.starts = narrow(1);
  return f;
}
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

// The starts of `count` copies of an item, one after the other. The first copy begins the match;
// when it can be narrow without a literal, a later copy's literal could begin it as well, at a lead
// that grows with each copy: only a repeated narrow item without literals is followed.
Starts repeated(Starts s, Repeat repeat) {
  if (repeat.max == 0) return narrow(0);
  if (repeat.max > 1 && !s.unknown && s.pass && *s.pass > 0) {
    if (!s.literals.empty() || repeat.max == UNBOUNDED || *s.pass * repeat.max > MAX_LEAD_CHARS) return unknown_starts();
    s.pass = *s.pass * repeat.max;
  }
  if (repeat.min == 0 && !s.unknown && !s.pass) s.pass = 0;  // the item may be absent
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Folds the items of one sequence, left to right, into its facts.
class SequenceFacts {
 public:
  void add(Facts item, Repeat repeat) {
    if (item.zero_width) return;  // consumes nothing: a literal run goes on across it
    if (item.exact && repeat.once()) {
      add_char(*item.exact);
      return;
    }
    end_run();
    if (repeat.min >= 1) {
      required_.push_back(item.exact ? literal_requirement(std::move(*item.exact)) : std::move(item.required));
    }
    follow(repeated(std::move(item.starts), repeat));
  }

  // A literal character, exactly once: the common case, kept free of allocations.
  void add_char(std::string_view c) {
    if (run_.empty()) {
      run_starts_ = open_;
      run_chars_ = 0;
    }
    run_ += c;
    ++run_chars_;
  }

  Facts finish() {
    end_run();
    Facts out;
    out.required = joined(Requirement::Kind::AllOf, std::move(required_));
    out.starts = Starts{};
    out.starts.literals = std::move(starts_);
    if (unknown_) out.starts.unknown = true;
    else if (open_) out.starts.pass = lead_;
    return out;
  }

 private:
  // The paths that have not met a literal yet go through `item`.
  void follow(Starts item) {
    if (!open_) return;
    for (StartLiteral& literal : item.literals) starts_.push_back({std::move(literal.text), literal.lead_chars + lead_});
    if (item.unknown) return close(false);
    if (!item.pass) return close(true);
    lead_ += *item.pass;
    if (lead_ > MAX_LEAD_CHARS) close(false);
  }

  void close(bool found) {
    open_ = false;
    unknown_ = !found;
  }

  void end_run() {
    if (run_.empty()) return;
    if (run_starts_) {
      // Too short to be looked up: the run is then a narrow item like any other.
      if (run_.size() >= MIN_START_LITERAL_BYTES) {
        starts_.push_back({run_, lead_});
        close(true);
      } else {
        lead_ += run_chars_;
        if (lead_ > MAX_LEAD_CHARS) close(false);
      }
    }
    required_.push_back(literal_requirement(std::move(run_)));
    run_.clear();
    run_starts_ = false;
  }

  std::vector<Requirement> required_;
  std::string run_;
  std::size_t run_chars_ = 0;
  bool run_starts_ = false;  // the run is the first thing some paths meet
  std::vector<StartLiteral> starts_;
  bool open_ = true;      // some paths have met neither a literal nor a wide item yet
  bool unknown_ = false;  // some path met a wide item first
  std::size_t lead_ = 0;  // characters the open paths may have consumed
};

class Reader {
 public:
  explicit Reader(std::string_view pattern) : s_(pattern) {}

  std::optional<Facts> read() {
    Facts facts = alternation(0);
    if (failed_ || pos_ != s_.size()) return std::nullopt;
    return facts;
  }

 private:
  Facts alternation(int depth) {
    if (depth > MAX_DEPTH) return give_up();
    Facts out;
    out.starts = Starts{};
    std::vector<Requirement> alternatives;
    for (;;) {
      Facts facts = sequence(depth);
      alternatives.push_back(std::move(facts.required));
      Starts& starts = facts.starts;
      if (starts.unknown) out.starts.unknown = true;
      if (starts.pass) out.starts.pass = std::max(out.starts.pass.value_or(0), *starts.pass);
      if (!out.starts.unknown) {
        for (StartLiteral& literal : starts.literals) out.starts.literals.push_back(std::move(literal));
      }
      if (pos_ >= s_.size() || s_[pos_] != '|') break;
      ++pos_;
    }
    if (failed_) return {};
    if (out.starts.unknown) out.starts.literals.clear();
    out.required = joined(Requirement::Kind::AnyOf, std::move(alternatives));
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
    while (end < s_.size() && is_continuation(s_[end])) ++end;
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
    while (end < s_.size() && is_continuation(s_[end])) ++end;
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
      // Option settings, alone `(?m)` or scoping a group `(?m:...)`. Any other letter is a
      // recursion or a call (`(?R)`), which consumes text: not followed.
      static constexpr std::string_view OPTIONS = "imnsxJU-^";
      std::size_t i = pos_ + 2;
      while (i < s_.size() && OPTIONS.find(s_[i]) != std::string_view::npos) {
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

// Each literal once, with the largest lead it was found at.
std::vector<StartLiteral> merged(std::vector<StartLiteral> starts) {
  std::sort(starts.begin(), starts.end(), [](const StartLiteral& a, const StartLiteral& b) {
    return a.text != b.text ? a.text < b.text : a.lead_chars > b.lead_chars;
  });
  starts.erase(std::unique(starts.begin(), starts.end(),
                           [](const StartLiteral& a, const StartLiteral& b) { return a.text == b.text; }),
               starts.end());
  return starts;
}

}  // namespace

std::optional<PatternLiterals> literals_of(std::string_view pattern) {
  std::optional<Facts> facts = Reader(pattern).read();
  if (!facts) return std::nullopt;
  PatternLiterals out;
  out.required = std::move(facts->required);
  const Starts& starts = facts->starts;
  if (!starts.unknown && !starts.pass && !starts.literals.empty()) out.starts = merged(std::move(facts->starts.literals));
  if (out.required.kind == Requirement::Kind::Always && out.starts.empty()) return std::nullopt;
  return out;
}

}  // namespace quillstrand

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
// - a start literal met before a mandatory item that itself begins with literals (the gate) is
//   followed by one of the gate's literals within a bounded number of bytes, when every item
//   between them has a bounded width: `\b(?:and|then)\s(?:ignore|forget)` begins with "and" only
//   where "ignore" or "forget" begins at most 7 bytes after the match's start. Widths are counted
//   in bytes, four a character where the item does not say which. Whatever the width, every
//   match holds one of the gate's literals somewhere after its start.
// Anything not understood (case-insensitive flags, `(?x)`, `\Q`, verbs, recursion,
// back-references) gives up on the pattern.
//
// The built-in rules are read while the program is built (qs_digest_rules); a rules document given
// at run time is read when it is compiled. Either way the formula is written straight into its
// final post-order form, with no tree of its own in between.

#include "detect/prefilter/required_literals.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "common/utf8.hpp"
#include "detect/pattern_syntax.hpp"

namespace quillstrand {
namespace {

using Kind = Requirement::Kind;

// PCRE2 refuses deeper nesting anyway; the bound keeps the recursion finite on any input.
constexpr int MAX_DEPTH = 250;
// Characters of narrow items allowed before a start literal: each costs one more anchored
// attempt per occurrence of the literal.
constexpr std::size_t MAX_LEAD_CHARS = 2;
constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();
// Widths in bytes: this or more means unbounded. Sums of such widths stay far below overflow, so
// that the width between two points of a sequence is the difference of its running totals.
constexpr std::size_t WIDE = std::size_t{1} << 40;
constexpr std::size_t MAX_CHAR_BYTES = 4;

std::size_t times(std::size_t width, std::size_t count) {
  if (count == 0 || width == 0) return 0;
  if (width >= WIDE || count >= WIDE) return WIDE;
  return std::min(width * count, WIDE);
}

// A start literal while reading: its bytes in the requirement's byte store, and its lead. `after`
// is the most bytes from its start to the end of the item it was read in, `mark` the running
// width of the sequence holding that item at its end: the bytes from the literal to a later
// point of the sequence are `after` plus how much the running width has grown since `mark`.
struct Start {
  std::uint32_t offset;
  std::uint32_t size;
  std::size_t lead_chars;
  std::size_t after = 0;
  std::size_t mark = 0;
  std::size_t reach = UNBOUNDED;  // set once the gate is met: bytes from the match's start to it
};

// How the matches of an item begin. The start literals sit in the reader's stack of them, at
// [begin, end): the items of a sequence push theirs one after the other, and what is not needed
// is popped again, so that no item keeps a list of its own.
struct Starts {
  std::size_t begin = 0;
  std::size_t end = 0;
  // The other matches are narrow, at most this many characters wide: each begins that many
  // characters at most before what follows the item begins.
  std::optional<std::size_t> pass;
  bool unknown = false;  // some match neither begins with a literal nor is narrow
  bool has_literals() const { return end > begin; }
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

// What is known of an item besides its requirement, which the reader has already written.
struct Facts {
  bool zero_width = false;                // consumes nothing
  std::size_t width = WIDE;               // the most bytes a match takes (WIDE: no bound)
  std::optional<std::string_view> exact;  // a literal character: always matches exactly this
  Starts starts = unknown_starts();
};

Facts zero_width() {
  Facts f;
  f.zero_width = true;
  f.width = 0;
  f.starts = narrow(0);
  return f;
}
Facts one_char() {
  Facts f;
  f.width = MAX_CHAR_BYTES;
  f.starts = narrow(1);
  return f;
}
Facts literal_char(std::string_view c) {
  Facts f = one_char();
  f.exact = c;
  f.width = c.size();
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
  if (repeat.max == 0) {  // matches the empty string only; its literals merely add starts
    s.unknown = false;
    s.pass = 0;
  }
  if (repeat.max > 1 && !s.unknown && s.pass && *s.pass > 0) {
    if (s.has_literals() || repeat.max == UNBOUNDED || *s.pass * repeat.max > MAX_LEAD_CHARS) s.unknown = true;
    else s.pass = *s.pass * repeat.max;
  }
  if (repeat.min == 0 && !s.unknown && !s.pass) s.pass = 0;  // the item may be absent
  return s;
}

// The paths through a sequence that have met no literal yet, item after item. The sequence's
// start literals are the top of `stack` from where it began.
class OpenPaths {
 public:
  // Nobody asks for the starts of a sequence whose own start is already known.
  OpenPaths(std::vector<Start>& stack, bool wanted)
      : stack_(stack), begin_(stack.size()), open_(wanted), unknown_(!wanted) {}

  bool open() const { return open_; }
  std::size_t lead() const { return lead_; }

  // `item`'s literals are the top of the stack (or none).
  void go_through(const Starts& item) {
    if (!open_) {
      if (item.has_literals()) stack_.resize(item.begin);
      return;
    }
    for (std::size_t i = item.begin; i < item.end; ++i) stack_[i].lead_chars += lead_;
    if (item.unknown) return close(false);
    if (!item.pass) return close(true);
    add_lead(*item.pass);
  }

  void meet_literal(Start literal) {
    stack_.push_back(literal);
    close(true);
  }

  // A literal too short to be looked up is a narrow item like any other.
  void add_lead(std::size_t chars) {
    lead_ += chars;
    if (lead_ > MAX_LEAD_CHARS) close(false);
  }

  Starts finish() {
    Starts out;
    if (unknown_) {
      stack_.resize(begin_);
      out.unknown = true;
    } else if (open_) {
      out.pass = lead_;
    }
    out.begin = begin_;
    out.end = stack_.size();
    return out;
  }

 private:
  void close(bool found) {
    open_ = false;
    unknown_ = !found;
  }

  std::vector<Start>& stack_;
  std::size_t begin_;
  bool open_;
  bool unknown_;
  std::size_t lead_ = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Reader {
 public:
  explicit Reader(std::string_view pattern) : s_(pattern) {}

  std::optional<PatternLiterals> read() {
    Facts facts = alternation(0, true);
    if (failed_ || pos_ != s_.size()) return std::nullopt;
    PatternLiterals out;
    const Starts& starts = facts.starts;
    if (!starts.unknown && !starts.pass && starts.has_literals()) {
      // A gate is read off the top-level sequence: with several alternatives there, it is not
      // known which one a start literal belongs to.
      if (top_alternatives_ > 1) gates_.clear();
      out.starts = start_literals(!gates_.empty());
      out.gates = std::move(gates_);
    }
    out.required = std::move(required_);
    if (out.required.always() && out.starts.empty()) return std::nullopt;
    return out;
  }

 private:
  // Every item writes its requirement at the end of `required_.nodes` (nothing when it always
  // holds); a sequence or an alternation then joins what its items wrote.

  // The nodes from `mark` on make one subtree (or none): count it as a part of a `join`, taking
  // its own parts when it is a join of the same kind.
  void add_part(std::size_t mark, std::size_t& parts, Kind join) {
    if (required_.nodes.size() == mark) return;
    const Requirement::Node last = required_.nodes.back();
    if (last.kind == join) {
      parts += last.size;
      required_.nodes.pop_back();
    } else {
      ++parts;
    }
  }

  void close_join(std::size_t parts, Kind join) {
    if (parts >= 2) required_.nodes.push_back({join, 0, static_cast<std::uint32_t>(parts)});
  }

  void drop_from(std::size_t mark) { required_.nodes.resize(mark); }

  std::uint32_t stored(std::string_view bytes) {
    const auto offset = static_cast<std::uint32_t>(required_.literal_bytes.size());
    required_.literal_bytes += bytes;
    return offset;
  }

  Facts alternation(int depth, bool want_starts) {
    if (depth > MAX_DEPTH) return give_up();
    const std::size_t mark = required_.nodes.size();
    std::size_t parts = 0;
    bool always = false;  // an alternative requires nothing: neither does the alternation
    Facts out;
    out.width = 0;
    out.starts = Starts{};
    out.starts.begin = starts_.size();
    for (;;) {
      const std::size_t before = required_.nodes.size();
      const Facts facts = sequence(depth, want_starts);
      if (depth == 0) ++top_alternatives_;
      out.width = std::max(out.width, facts.width);
      if (required_.nodes.size() == before) always = true;
      if (always) drop_from(mark);
      else add_part(before, parts, Kind::AnyOf);
      // The alternatives' start literals pile up one after the other: together they are the
      // alternation's.
      const Starts& starts = facts.starts;
      if (starts.unknown) out.starts.unknown = true;
      if (starts.pass) out.starts.pass = std::max(out.starts.pass.value_or(0), *starts.pass);
      if (pos_ >= s_.size() || s_[pos_] != '|') break;
      ++pos_;
    }
    if (failed_) return {};
    if (!always) close_join(parts, Kind::AnyOf);
    if (!want_starts || out.starts.unknown) {
      starts_.resize(out.starts.begin);
      out.starts.unknown = true;
      out.starts.pass.reset();
    }
    out.starts.end = starts_.size();
    return out;
  }

  // What a sequence has read so far.
  struct Sequence {
    Sequence(std::vector<Start>& stack, bool want_starts) : paths(stack, want_starts), stack_begin(stack.size()) {}
    std::size_t parts = 0;  // subtrees written, to be joined under an AllOf
    OpenPaths paths;
    std::size_t stack_begin;  // the sequence's start literals are the stack's from here on
    std::size_t width = 0;    // the most bytes the items read so far take (WIDE: no bound)
    // The literal run in progress, written to the byte store as it is read: from `run_begin` on.
    bool in_run = false;
    std::uint32_t run_begin = 0;
    std::size_t run_chars = 0;
    bool run_starts = false;  // the run is the first thing some paths meet
  };

  // One alternative: literal runs and items, each perhaps quantified.
  Facts sequence(int depth, bool want_starts) {
    Sequence seq(starts_, want_starts);
    while (!failed_ && pos_ < s_.size() && s_[pos_] != '|' && s_[pos_] != ')') {
      if (const auto [end, count] = plain_chars_end(); count != 0) {
        extend_run(seq, s_.substr(pos_, end - pos_), count);
        pos_ = end;
        continue;
      }
      const std::size_t item_mark = required_.nodes.size();
      const std::size_t run_end = required_.literal_bytes.size();
      const std::size_t item_starts = starts_.size();
      // The top-level sequence reads the starts of its items until it meets its gate, even where
      // they cannot begin a match.
      const bool gate_wanted = depth == 0 && !gate_met_ && !seq.in_run;
      Facts item = atom(depth, open_after_run(seq, run_end) || gate_wanted);
      const Repeat repeat = quantifier();
      if (item.zero_width) {  // consumes nothing: a literal run goes on across it
        drop_from(item_mark);
        required_.literal_bytes.resize(run_end);
      } else if (item.exact && repeat.once()) {
        extend_run(seq, *item.exact, 1);
      } else {
        if (gate_wanted && repeat.min >= 1 && !item.starts.unknown && !item.starts.pass && item.starts.has_literals()) {
          meet_gate(seq, item.starts.begin, {starts_.begin() + item.starts.begin, starts_.begin() + item.starts.end});
        }
        run_gate(seq, run_end, item_starts, depth);
        add_item(seq, item, repeat, item_mark, run_end, item_starts);
      }
    }
    run_gate(seq, required_.literal_bytes.size(), starts_.size(), depth);
    end_run_starts(seq, required_.literal_bytes.size());
    end_run_requirement(seq, required_.literal_bytes.size());
    if (failed_) return {};
    close_join(seq.parts, Kind::AllOf);
    Facts out;
    out.starts = seq.paths.finish();
    // The widths of the start literals left now run to the end of the sequence.
    for (std::size_t i = seq.stack_begin; i < starts_.size(); ++i) starts_[i].after += seq.width - starts_[i].mark;
    out.width = std::min(seq.width, WIDE);
    return out;
  }

  // The gate of the top-level sequence: the next item, which begins with one of the literals
  // `gate` (their leads included). Each start literal read before it gets the most bytes from a
  // match's start to the gate's literal, when that is bounded.
  void meet_gate(const Sequence& seq, std::size_t before, std::span<const Start> gate) {
    // No start literal yet, or a literal too short to be looked up: the gate is further on.
    if (before == seq.stack_begin) return;
    std::size_t gate_lead = 0;
    for (const Start& literal : gate) {
      if (literal.size < MIN_START_LITERAL_BYTES) return;
      gate_lead = std::max(gate_lead, literal.lead_chars);
    }
    gate_met_ = true;
    for (std::size_t i = seq.stack_begin; i < before; ++i) {
      Start& start = starts_[i];
      const std::size_t reach = start.lead_chars * MAX_CHAR_BYTES + start.after + (seq.width - start.mark) +
                                gate_lead * MAX_CHAR_BYTES;
      if (reach < WIDE) start.reach = reach;
    }
    for (const Start& literal : gate) gates_.emplace_back(required_.literal_bytes.substr(literal.offset, literal.size));
  }

  // A literal run of the top-level sequence, ending at `run_end`, may be its gate for the start
  // literals before `before`.
  void run_gate(const Sequence& seq, std::size_t run_end, std::size_t before, int depth) {
    if (depth != 0 || gate_met_ || !seq.in_run) return;
    const Start run{seq.run_begin, static_cast<std::uint32_t>(run_end - seq.run_begin), 0};
    meet_gate(seq, before, {&run, 1});
  }

  void extend_run(Sequence& seq, std::string_view chars, std::size_t count) {
    if (!seq.in_run) {
      seq.in_run = true;
      seq.run_begin = static_cast<std::uint32_t>(required_.literal_bytes.size());
      seq.run_chars = 0;
      seq.run_starts = seq.paths.open();
    }
    required_.literal_bytes += chars;
    seq.run_chars += count;
  }

  // A run in progress is ended by any item that consumes text, and its place on the paths comes
  // first: whether they are still open for the item depends on it. Only a run too short to start
  // matches leaves them open.
  bool open_after_run(const Sequence& seq, std::size_t run_end) const {
    if (!seq.paths.open() || !seq.in_run || !seq.run_starts) return seq.paths.open();
    return run_end - seq.run_begin < MIN_START_LITERAL_BYTES && seq.paths.lead() + seq.run_chars <= MAX_LEAD_CHARS;
  }

  // An item that consumes text, whose requirement is written from `item_mark` on; the run before
  // it ends at `run_end`.
  // An item that consumes text, whose requirement is written from `item_mark` on and whose start
  // literals were pushed from `item_starts` on; the run before it ends at `run_end`.
  void add_item(Sequence& seq, const Facts& item, Repeat repeat, std::size_t item_mark, std::size_t run_end,
                std::size_t item_starts) {
    const std::size_t item_starts_end = starts_.size();
    end_run_starts(seq, run_end);
    if (repeat.min == 0) drop_from(item_mark);
    else add_part(item_mark, seq.parts, Kind::AllOf);
    end_run_requirement(seq, run_end);
    if (item.exact && repeat.min >= 1 && item.exact->size() >= MIN_LITERAL_BYTES) {
      add_literal(seq, stored(*item.exact), item.exact->size());
    }
    seq.width += times(item.width, repeat.max);
    // A start literal of the item is in its first copy: the others follow it.
    for (std::size_t i = item_starts; i < item_starts_end; ++i) {
      starts_[i].after += repeat.max == 0 ? 0 : times(item.width, repeat.max - 1);
      starts_[i].mark = seq.width;
    }
    seq.paths.go_through(repeated(item.starts, repeat));
  }

  // The run's place on the paths.
  void end_run_starts(Sequence& seq, std::size_t run_end) {
    if (!seq.in_run || !seq.run_starts) return;
    const auto size = static_cast<std::uint32_t>(run_end - seq.run_begin);
    if (size < MIN_START_LITERAL_BYTES) seq.paths.add_lead(seq.run_chars);
    else seq.paths.meet_literal({seq.run_begin, size, seq.paths.lead(), size, seq.width + size});
  }

  // The run's requirement, after the item already written: the order of an AllOf's parts does
  // not matter.
  void end_run_requirement(Sequence& seq, std::size_t run_end) {
    if (!seq.in_run) return;
    seq.in_run = false;
    seq.width += run_end - seq.run_begin;
    add_literal(seq, seq.run_begin, run_end - seq.run_begin);
  }

  void add_literal(Sequence& seq, std::uint32_t offset, std::size_t size) {
    if (size < MIN_LITERAL_BYTES) return;
    const std::size_t before = required_.nodes.size();
    required_.nodes.push_back({Kind::Literal, offset, static_cast<std::uint32_t>(size)});
    add_part(before, seq.parts, Kind::AllOf);
  }

  // End of the literal characters from `pos_` on that are not quantified, and their number (0
  // when the first one is not such a character). Literal text is most of a pattern: it is taken
  // in one piece.
  std::pair<std::size_t, std::size_t> plain_chars_end() const {
    std::size_t end = pos_;
    std::size_t count = 0;
    while (end < s_.size() && !is_pattern_special(s_[end])) {
      std::size_t next = end + 1;
      while (next < s_.size() && is_utf8_continuation(s_[next])) ++next;
      if (next < s_.size() && is_quantifier_start(s_[next])) break;
      end = next;
      ++count;
    }
    return {end, count};
  }

  Facts atom(int depth, bool want_starts) {
    const char c = s_[pos_];
    if (c == '(') return group(depth, want_starts);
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
  std::string_view take_char() {
    std::size_t end = pos_ + 1;
    while (end < s_.size() && is_utf8_continuation(s_[end])) ++end;
    const std::string_view out = s_.substr(pos_, end - pos_);
    pos_ = end;
    return out;
  }

  Facts escape() {
    if (pos_ + 1 >= s_.size()) return give_up();
    const char c = s_[pos_ + 1];
    static constexpr std::pair<char, std::string_view> CONTROLS[] = {
        {'t', "\t"}, {'n', "\n"}, {'r', "\r"}, {'f', "\f"}, {'e', "\x1b"}, {'a', "\a"}};
    for (const auto& [letter, value] : CONTROLS) {
      if (c == letter) {
        pos_ += 2;
        return literal_char(value);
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

  Facts group(int depth, bool want_starts) {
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
    Facts facts = alternation(depth + 1, want_starts && !is_assertion);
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

  // The pattern's start literals (the whole stack), each once with the largest lead it was found
  // at, and its largest reach when it has one everywhere (and `with_reach`).
  std::vector<StartLiteral> start_literals(bool with_reach) const {
    std::vector<StartLiteral> all;
    all.reserve(starts_.size());
    for (const Start& s : starts_) {
      std::optional<std::size_t> reach;
      if (with_reach && s.reach != UNBOUNDED) reach = s.reach;
      all.push_back({required_.literal_bytes.substr(s.offset, s.size), s.lead_chars, reach});
    }
    std::sort(all.begin(), all.end(), [](const StartLiteral& a, const StartLiteral& b) { return a.text < b.text; });
    std::vector<StartLiteral> out;
    for (StartLiteral& s : all) {
      if (out.empty() || out.back().text != s.text) {
        out.push_back(std::move(s));
        continue;
      }
      StartLiteral& kept = out.back();
      kept.lead_chars = std::max(kept.lead_chars, s.lead_chars);
      kept.reach = kept.reach && s.reach ? std::optional(std::max(*kept.reach, *s.reach)) : std::nullopt;
    }
    return out;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  Requirement required_;      // what has been written so far, literal bytes of dropped items included
  std::vector<Start> starts_;  // start literals of the items being read
  std::size_t top_alternatives_ = 0;
  bool gate_met_ = false;           // the top-level sequence has met its gate, or will meet none
  std::vector<std::string> gates_;  // the gate's literals
};

}  // namespace

std::optional<PatternLiterals> literals_of(std::string_view pattern) { return Reader(pattern).read(); }

}  // namespace quillstrand

#pragma once
// One compiled regular expression, the detector's only window on the regex engine (PCRE2).
//
// Semantics, whatever the engine's own defaults:
// - text and pattern are UTF-8; `.` and every class match one Unicode scalar value;
// - `\s` is Unicode White_Space; `\w` is letters, marks, decimal digits and connector punctuation;
//   `\d` is decimal digits; `\b` is the boundary between a `\w` character and anything else (or the
//   edge of the text); `\S`, `\W`, `\D`, `\B` are their complements, inside classes too;
// - `.` does not match a line feed; `^` and `$` match only at the ends of the text unless `(?m)`,
//   where they also match after and before every line feed (a final one included);
// - case-sensitive unless the pattern says `(?i)` (Unicode simple case folding);
// - leftmost-first: the leftmost match, alternatives tried in the order written, greedy quantifiers.
// Patterns use neither back-references nor look-around (they are not forbidden, but `\b` is
// rewritten into look-around, so they gain nothing), and no `(?x)` comments.
//
// A `Pattern` is immutable and cheap to copy (the compiled program is shared); it may be used from
// several threads at once, a built-in pattern's first use included.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "detect/rules_error.hpp"

namespace quillstrand {

// Byte span [begin, end) of a match in the searched text.
struct Match {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const Match&) const = default;
};

// The engine gave up before it could tell whether the pattern matches (a backtracking limit was
// reached). Never read this as "no match": the text was not fully examined.
struct SearchAbandoned {
  std::string reason;  // the engine's message, for developers
};

class Pattern {
 public:
  // Compiles `source`. On failure returns `RulesError::Pattern` with `rule` = `name`, `pattern` =
  // `source` and the compiler's message. A compiled program above 64 MiB is such a failure too.
  static std::expected<Pattern, RulesError> compile(std::string_view name, std::string_view source);

  // Receives the error of a built-in pattern that fails to compile; must not return.
  using CompileFailure = void (*)(const RulesError& error);

  // A pattern of the built-in rules, made ready on its first search rather than now: most of
  // them are never searched in a run. `program` is `serialized()` of `source` compiled when the
  // program was built; it is decoded, which costs far less than compiling. When it is empty, or
  // this PCRE2 cannot read it (another version), `source` is compiled instead; should that fail,
  // `on_failure` is called with the error `compile` would have returned. `anchored_program` is
  // `anchored_serialized()` likewise, decoded for the JIT when anchored attempts first need it
  // (or, where it is empty or unreadable, compiled then). `source` and the programs must outlive
  // the pattern (they are static data).
  static Pattern built_in(std::string_view name, std::string_view source, std::string_view program,
                          CompileFailure on_failure, std::string_view anchored_program = {});

  // The compiled program in PCRE2's serialized form, for `built_in`; empty if PCRE2 cannot give it.
  // It is the pattern with its literal alternatives written as a trie (alternation_trie.hpp), when
  // that compiles: the same matches, found faster. (Compiling that form too would double the
  // time `compile` takes, which documents read at run time pay.)
  std::string serialized() const;

  // The program a built-in pattern makes its anchored attempts with when they go to the JIT
  // (`plan_attempts`): the pattern in the same trie form, compiled anchored, serialized; empty
  // if PCRE2 cannot give it. Compiling it costs a long text's first search as much as the JIT.
  std::string anchored_serialized() const;

  // The leftmost-first match starting at or after byte `start_byte`; nothing when there is none.
  // `text` must be well-formed UTF-8 (it is not checked again) and `start_byte` must sit on a
  // character boundary; look-behind (`\b`) still sees the bytes before `start_byte`.
  std::expected<std::optional<Match>, SearchAbandoned> find(std::string_view text,
                                                            std::size_t start_byte = 0) const;

  // The leftmost-first match among those that start exactly at byte `start_byte` (same
  // preconditions as `find`).
  std::expected<std::optional<Match>, SearchAbandoned> find_at(std::string_view text, std::size_t start_byte) const;

  // Announces `count` anchored attempts (`find_at`) about to be made, all of them unless one
  // succeeds. Attempts bring a pattern to the JIT once enough have been made; when these would
  // take it there, it goes at once and they are all made with the JIT, rather than most of them
  // interpreted first. Changes no answer.
  void plan_attempts(std::size_t count) const;
  // Whether announcing attempts can still change how they are made (the pattern has not reached
  // the JIT's line yet).
  bool takes_plans() const;

  // Whether the pattern matches anywhere in `text` (same preconditions as `find`).
  std::expected<bool, SearchAbandoned> matches(std::string_view text) const;

  // The name the pattern was compiled under.
  const std::string& name() const;

 private:
  struct Compiled;  // the engine's state, defined in pattern.cpp
  explicit Pattern(std::shared_ptr<const Compiled> compiled);
  std::shared_ptr<const Compiled> compiled_;
};

// `Pattern::compile` under the name the rules document uses for it.
inline std::expected<Pattern, RulesError> build(std::string_view name, std::string_view pattern) {
  return Pattern::compile(name, pattern);
}

}  // namespace quillstrand

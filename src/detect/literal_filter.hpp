#pragma once
// A cheap first pass over a text that tells which patterns cannot match it, and where the others
// can start, so that the regex engine runs only where it may succeed.
//
// Most rules are built of key words (`\b(?:ignore|disregard)\s+...\s+(?:instructions|rules)`) and
// most texts hold few of them, yet the engine would try the whole pattern at almost every
// character. Two facts are read off each pattern's syntax:
// - a requirement, a formula over literal strings that the text of every match satisfies: a
//   sequence needs what each of its mandatory items needs, an alternation what one of its
//   alternatives needs (for the rule above: "ignore" or "disregard", and "instructions" or "rules");
// - where that is certain, the literals that start every match, each at most a few characters
//   after the start of the match (a lead for `(?:^|\W)word` or `(?:^|\W|please\s)word`).
// One scan of a text over the literals of all patterns evaluates every requirement and collects
// the possible starts. Both facts are exact reasoning on the syntax, never a guess: what the reader
// does not follow (case-insensitive flags, `(?x)`, `\Q`, verbs, recursion) tells nothing, and such
// a pattern is searched in full.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/pattern.hpp"

namespace quillstrand {

// Shorter literals rule out too little to be worth a look-up. Literals that start every match may
// be shorter: they still cut the search down to a few anchored attempts.
inline constexpr std::size_t MIN_LITERAL_BYTES = 3;
inline constexpr std::size_t MIN_START_LITERAL_BYTES = 2;

// A condition on the literal strings a text contains.
struct Requirement {
  enum class Kind : std::uint8_t {
    Always,   // no condition
    Literal,  // the text contains `literal`
    AllOf,    // every one of `parts` holds
    AnyOf,    // at least one of `parts` holds
  };
  Kind kind = Kind::Always;
  std::string literal;
  std::vector<Requirement> parts;
};

// A literal with which every match that contains it begins, at most `lead_chars` characters after
// the match's start.
struct StartLiteral {
  std::string text;
  std::size_t lead_chars = 0;
  bool operator==(const StartLiteral&) const = default;
};

struct PatternLiterals {
  Requirement required;  // holds for the text of every match
  // Every match begins with one of these (at its lead); empty when that is not certain.
  std::vector<StartLiteral> starts;
};

// What can be read off `pattern` (written in the detector's pattern syntax); nothing when no useful
// fact is certain.
std::optional<PatternLiterals> literals_of(std::string_view pattern);

class LiteralFilter {
 public:
  // `sets[k]` holds the literals of pattern k, or nothing: pattern k is then always searched.
  explicit LiteralFilter(const std::vector<std::optional<PatternLiterals>>& sets);

  // What one scan of a text tells about each pattern.
  struct Scan {
    std::vector<bool> possible;                      // false: pattern k surely does not match
    std::vector<std::vector<std::uint32_t>> starts;  // ascending byte offsets where a match of
                                                     // pattern k may start, for patterns with starts
  };
  Scan scan(std::string_view text) const;

  // The leftmost-first match of pattern k (compiled as `pattern`) in the scanned `text`: the same
  // answer as `pattern.find(text)`, reached by trying only the starts the scan found, or by not
  // searching at all where the requirement does not hold.
  std::expected<std::optional<Match>, SearchAbandoned> find(const Pattern& pattern, std::size_t k,
                                                            const Scan& scan, std::string_view text) const;

 private:
  // A requirement flattened into `nodes_`: the children of node n are `children_[first, first +
  // count)`; a literal node names its literal in `first`.
  struct Node {
    Requirement::Kind kind;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  // Pattern k needs the match starts next to this literal's occurrences.
  struct StartUse {
    std::uint32_t pattern;
    std::uint32_t lead_chars;
  };
  struct Literal {
    std::string text;
    std::vector<StartUse> start_uses;
  };
  // Literals grouped by a hash of their first three bytes (two for two-byte literals): bucket b
  // holds the ids entries[buckets[b]] to entries[buckets[b + 1] - 1].
  struct Table {
    std::vector<std::uint32_t> entries;
    std::vector<std::uint32_t> buckets;
  };

  struct Ids;  // literal texts to ids, while building
  std::uint32_t literal_id(const std::string& text, Ids& ids);
  std::uint32_t add_requirement(const Requirement& requirement, Ids& ids);
  bool holds(std::uint32_t node, const std::vector<char>& seen) const;

  std::vector<Literal> literals_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> children_;
  std::vector<std::uint32_t> roots_;  // per pattern; every pattern has one (Always at worst)
  std::vector<bool> anchored_;        // patterns searched only at the starts of their literals
  Table long_;                        // literals of three bytes or more
  Table short_;                       // two-byte literals
};

}  // namespace quillstrand

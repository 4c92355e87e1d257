#pragma once
// The pre-filter: a cheap first pass over a view that tells which patterns cannot match it, and
// where the others can start, so that the regex engine runs only where it may succeed.
//
// Why. Most rules are built of key words (`\b(?:ignore|disregard)\s+...\s+(?:instructions|rules)`)
// and most texts hold few of them, yet the engine would try the whole pattern at almost every
// character of every view.
//
// How. Two facts are read off each pattern's syntax once (required_literals.hpp), when the
// program is built for the built-in rules:
// - a requirement, a formula over literal strings that the text of every match satisfies: a
//   sequence needs what each of its mandatory items needs, an alternation what one of its
//   alternatives needs (for the rule above: "ignore" or "disregard", and "instructions" or "rules");
// - where that is certain, the literals that start every match, each at most a few characters
//   after the start of the match (a lead, for `(?:^|\W)word` or `(?:^|\W|please\s)word`).
// The literals of all patterns go into two hash tables, keyed by their first three bytes (or two,
// for two-byte literals). One scan of a view looks every position up in them, marks each literal
// it finds as seen and, for a start literal, records the offsets a match may start at (the
// literal's position and up to its lead of characters before it). Then each pattern's requirement
// is evaluated on the seen literals.
//
// Branches. A rule is often a list of alternatives, each with key words of its own, and one of
// them opening on a common word ("and", "no"). Read as a whole, the pattern needs only one
// alternative's words, and its starts include the common word's every occurrence. So each pattern
// is first split into branches (pattern_branches.hpp), and every branch gets its requirement and
// its start literals: a branch is live where both hold, and a pattern is tried at the starts of
// its live branches only, or searched in full when one of them has no start literals. A branch is
// read with the literal text around a small group of literal alternatives joined into each of
// them (literal_groups.hpp): `i(?:gn|ng|g)or` starts at "ignor", "ingor" or "igor", not at "or".
//
// Gates. A branch often opens on a list of common words ("and", "then", "you") before its key
// word: `\b(?:and|then)\s(?:ignore|forget)`. Every occurrence of "and" would be tried, though a
// match through it holds "ignore" or "forget" a few bytes on. The reader finds that mandatory item
// (the gate) and, for each start literal before it, the most bytes from a match's start to the
// gate's literal when the items between are bounded (its reach); the scan records where the gate's
// literals occur, and a start is kept only where one of them begins after it, within its reach
// when it has one.
//
// Why it is sound. A pattern is skipped only when its pattern cannot match the view:
// - its requirement fails, so no substring of the view satisfies what every match contains;
// - or it has start literals and none occurs, so no position can begin a match;
// - a start dropped for want of a gate literal within its reach begins no match through its
//   start literal (every match holds one of them after its start), and is kept if another start
//   literal places it.
// A pattern with start literals is tried, anchored, at each recorded offset in ascending order:
// every match begins at one of them, so the first offset where an anchored attempt succeeds is
// where the unanchored search finds its leftmost match, and the leftmost-first match at one
// offset is the same either way. Both facts come from exact reasoning on the syntax, never from a
// guess: whatever the reader does not follow (case-insensitive flags, `(?x)`, `\Q`, verbs,
// recursion) tells nothing, and such a pattern is searched in full on every view. Literals are
// compared byte for byte on the view's UTF-8, as the patterns' literal characters match.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detect/pattern.hpp"
#include "detect/prefilter/required_literals.hpp"

namespace quillstrand {

class LiteralFilter {
 public:
  // `sets[k]` holds the literals of pattern k, or nothing: pattern k is then always searched.
  explicit LiteralFilter(const std::vector<std::optional<PatternLiterals>>& sets);
  // `branches[k]` holds the literals of each branch of pattern k (pattern_branches.hpp), or
  // nothing for a branch that is then always possible and searched in full.
  explicit LiteralFilter(const std::vector<std::vector<std::optional<PatternLiterals>>>& branches);

  // The filter's tables, as plain data. `qs_digest_rules` writes those of the built-in rules out
  // as static arrays, and the program makes its filters from them without any work.

  // No reach: a start use whose starts need no gate.
  static constexpr std::uint32_t NO_REACH = 0xFFFFFFFFu;
  // Branch `branch` needs the match starts next to a literal's occurrences, or, for a gate use,
  // where the literal occurs: a start with a reach is tried only where one of the branch's gate
  // literals begins at most `reach` bytes after it.
  struct StartUse {
    std::uint32_t branch;
    std::uint32_t lead_chars;
    std::uint32_t reach = NO_REACH;
    bool gate = false;
    bool operator==(const StartUse&) const = default;
  };
  // Its text is bytes[offset, offset + size); its start uses are start_uses[first_use, first_use +
  // use_count).
  struct Literal {
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t first_use;
    std::uint32_t use_count;
    bool operator==(const Literal&) const = default;
  };
  // A requirement node with its literal replaced by the literal's index.
  struct Node {
    Requirement::Kind kind;
    std::uint32_t value;  // Literal: the literal's index; AllOf, AnyOf: the number of parts
    bool operator==(const Node&) const = default;
  };
  // Literals grouped by a hash of their first `width` bytes: bucket b holds the literals
  // entries[buckets[b]] to entries[buckets[b + 1] - 1].
  struct Table {
    std::uint32_t width;  // 3, or 2 for the table of two-byte literals
    std::uint32_t bits;   // 2^bits buckets
    std::span<const std::uint32_t> entries;
    std::span<const std::uint32_t> buckets;
    // Here, to be inlined into the scan, which calls it at most positions of a text.
    std::uint32_t bucket_of(const unsigned char* bytes) const {
      std::uint32_t key = (std::uint32_t{bytes[0]} << 8) | bytes[1];
      if (width == 3) key = (key << 8) | bytes[2];
      return (key * 2654435761u) >> (32 - bits);
    }
  };
  // A start or gate literal of a branch, as in its start use.
  struct BranchStart {
    std::uint32_t literal;
    std::uint32_t lead_chars;
    std::uint32_t reach = NO_REACH;
    bool gate = false;
    bool operator==(const BranchStart&) const = default;
  };
  // What the scan looks up, derived from the tables below when a filter is built from literal
  // sets (literal_filter.cpp tells how), and written out with them for the built-in rules.
  struct Lookup {
    std::span<const std::uint64_t> long_pairs;   // bit (b0 << 8 | b1): a literal of 3+ bytes begins b0 b1
    std::span<const std::uint64_t> short_pairs;  // the same for two-byte literals
    std::span<const std::uint32_t> parent;       // per node
    // The nodes of literal l: literal_nodes[literal_nodes_begin[l], literal_nodes_begin[l + 1]).
    std::span<const std::uint32_t> literal_nodes_begin;
    std::span<const std::uint32_t> literal_nodes;
    // The start and gate literals of branch b: starts[starts_begin[b], starts_begin[b + 1]).
    std::span<const std::uint32_t> starts_begin;
    std::span<const BranchStart> starts;
  };
  struct Tables {
    std::string_view bytes;  // the texts of all literals
    std::span<const Literal> literals;
    std::span<const StartUse> start_uses;
    // Requirements, start uses and anchoring are per branch; pattern k's branches are
    // [branches[k], branches[k + 1]).
    std::span<const Node> nodes;            // the requirements of all branches, one after the other
    std::span<const std::uint32_t> require;  // branch b's requirement: nodes[require[b], require[b + 1])
    std::span<const std::uint8_t> anchored;  // 1: branch b matches only at the starts of its literals
    std::span<const std::uint32_t> branches;
    Table long_literals;                     // literals of three bytes or more
    Table short_literals;                    // two-byte literals
    Lookup lookup;                           // empty: derived when a filter is made from the tables
  };

  // A filter over `tables`, which must outlive it (static data).
  explicit LiteralFilter(const Tables& tables);

  const Tables& tables() const { return tables_; }
  std::size_t pattern_count() const { return tables_.branches.empty() ? 0 : tables_.branches.size() - 1; }

  // What one scan of a text tells about each pattern.
  struct Scan {
    std::vector<std::uint8_t> possible;  // 0: pattern k surely does not match
    std::vector<std::uint8_t> live;      // per branch: 0 where the branch surely does not match
    // Where the literals that start matches occur, grouped by literal, in text order within a
    // literal: those of `literals[i]` are positions[begins[i], begins[i + 1]). `literals` ascends.
    // The starts of a pattern are worked out from them only when it is searched.
    std::vector<std::uint32_t> literals;
    std::vector<std::uint32_t> begins;
    std::vector<std::uint32_t> positions;
  };
  Scan scan(std::string_view text) const;

  // The leftmost-first match of pattern k (compiled as `pattern`) in the scanned `text`: the same
  // answer as `pattern.find(text)`, reached by trying only the starts the scan found, or by not
  // searching at all where the requirement does not hold.
  std::expected<std::optional<Match>, SearchAbandoned> find(const Pattern& pattern, std::size_t k,
                                                            const Scan& scan, std::string_view text) const;

  // How `find` searches pattern k in a scanned text, worked out beforehand so that the anchored
  // attempts of several views can be announced to the pattern together (`Pattern::plan_attempts`).
  struct Plan {
    bool possible = false;    // false: no search at all
    bool everywhere = false;  // a live branch may match anywhere: one full search
    bool from_first = false;  // starts packed close: one search from the first of them
    std::vector<std::uint32_t> starts;  // ascending; otherwise an anchored attempt at each
    // The anchored attempts the search makes at most.
    std::size_t attempts() const;
  };
  Plan plan(std::size_t k, const Scan& scan, std::string_view text) const;
  // `find` by a plan of this filter for the same text.
  static std::expected<std::optional<Match>, SearchAbandoned> find(const Pattern& pattern, const Plan& plan,
                                                                   std::string_view text);

 private:
  struct Storage;  // the tables of a filter built from literal sets
  struct Index;    // the lookup of a filter that derives it

  struct Heads;    // the first bytes of every literal, to compare in one step

  std::shared_ptr<const Storage> storage_;
  Tables tables_;  // views into `storage_`, or into static data
  std::shared_ptr<const Index> index_;
  std::shared_ptr<const Heads> heads_;
};

}  // namespace quillstrand

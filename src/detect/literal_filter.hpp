#pragma once
// A cheap first pass over a text that tells which patterns cannot match it, and where the others
// can start, so that the regex engine runs only where it may succeed.
//
// Most rules start with a list of key words (`\b(?:ignore|disregard|forget)\s+...`) and most texts
// contain none of them, yet the engine would try the whole alternation at almost every letter. A
// set of literal strings is read off each pattern such that every match contains one of them (or
// better, starts with one of them); one scan of the text over all sets at once rules out most
// patterns and gives the possible starts of the rest. The sets are exact reasoning on the pattern's
// syntax, never a guess: a pattern whose syntax the reader does not follow, or that matches
// case-insensitively, simply gets no set and is searched in full.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/pattern.hpp"

namespace quillstrand {

// Literals shorter than this would rule out too little to be worth a look-up. Literals that
// start every match may be shorter: they still cut the search down to a few anchored attempts.
inline constexpr std::size_t MIN_LITERAL_BYTES = 3;
inline constexpr std::size_t MIN_START_LITERAL_BYTES = 2;

struct PatternLiterals {
  std::vector<std::string> strings;
  // Every match starts at most `lead_chars` characters before one of the strings (else: every
  // match contains one of them).
  bool at_match_start = false;
  std::size_t lead_chars = 0;
};

// What can be read off `pattern` (written in the detector's pattern syntax); nothing when no set
// of long enough literals is certain.
std::optional<PatternLiterals> literals_of(std::string_view pattern);

class LiteralFilter {
 public:
  // `sets[k]` holds the literals of pattern k, or nothing: pattern k is then always searched.
  explicit LiteralFilter(const std::vector<std::optional<PatternLiterals>>& sets);

  // What one scan of a text tells about each pattern.
  struct Scan {
    std::vector<bool> possible;                  // false: pattern k surely does not match
    std::vector<std::vector<std::uint32_t>> starts;  // ascending byte offsets where pattern k's
                                                     // literals occur, for `at_match_start` sets
  };
  Scan scan(std::string_view text) const;

  // The leftmost-first match of pattern k (compiled as `pattern`) in the scanned `text`: the same
  // answer as `pattern.find(text)`, reached by trying only the starts the scan found, or by not
  // searching at all where no literal occurs.
  std::expected<std::optional<Match>, SearchAbandoned> find(const Pattern& pattern, std::size_t k,
                                                            const Scan& scan, std::string_view text) const;

 private:
  struct Entry {
    std::string literal;
    std::uint32_t pattern = 0;
  };
  std::vector<bool> always_;            // patterns without literals
  std::vector<bool> anchored_;          // patterns whose literals start every match
  std::vector<std::size_t> lead_;       // their lead, in characters
  // Literals grouped by a hash of their first three bytes (two for two-byte literals): bucket b
  // holds entries[buckets[b]] to entries[buckets[b + 1] - 1].
  struct Table {
    std::vector<Entry> entries;
    std::vector<std::uint32_t> buckets;
  };
  Table long_;   // literals of three bytes or more
  Table short_;  // two-byte literals
};

}  // namespace quillstrand

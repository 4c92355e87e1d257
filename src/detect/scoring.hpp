#pragma once
// The arithmetic of a detection: signals from the views' counts, the score with diminishing
// returns, the quoted-discussion cap and the risk level.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "detect/detection.hpp"
#include "schema/risk.hpp"

namespace quillstrand {

struct Thresholds {
  std::uint32_t suspicious = 0;  // a score at or above it is at least suspicious
  std::uint32_t injection = 0;   // a score at or above it is an injection
};

// The weights of the disguises the views undo.
struct SignalWeights {
  std::uint32_t invisible_few = 0;
  std::uint32_t invisible_many = 0;
  std::uint32_t unicode_tags = 0;
  std::uint32_t homoglyphs = 0;
};

// The counts the views took of the disguises they undid in the analysed text.
struct DisguiseCounts {
  std::uint32_t invisible = 0;
  std::uint32_t tags = 0;
  std::uint32_t homoglyphs = 0;
};

// In order: invisible characters ("invisible_many" from 3 up, else "invisible_few"), Unicode
// tags, look-alike letters; each only when its count is non-zero.
std::vector<Signal> signals_for(const DisguiseCounts& counts, const SignalWeights& weights);

// Weights sorted from largest down, the i-th counted for weight >> i; at most 100.
std::uint32_t halving_score(std::vector<std::uint32_t> weights);

// Whether a match starting at byte `start` of `view` stands in a quotation: an odd number of
// double quotes before it, or a double quote or apostrophe as the last character before it
// other than spaces (U+0020 only).
bool is_quoted(std::string_view view, std::size_t start);

// The quoted-discussion test but for its last condition (the text talks about attacks, left to
// the caller since it costs a search): a strong hit (weight 30 up), every strong hit quoted, no
// signal, a score above the cap.
bool may_cap(std::span<const Hit> hits, std::span<const Signal> signals, std::uint32_t score,
             std::uint32_t meta_cap);

RiskLevel level_for(std::uint32_t score, const Thresholds& thresholds);

}  // namespace quillstrand

/*
 * Holds the arithmetic of a detection. `signals_for` turns disguise counts into weighted signals,
 * and `halving_score` sums weights with diminishing returns, capped at 100. `is_quoted` and
 * `may_cap` test whether the strong hits only quote an attack, and `level_for` maps a score to a
 * risk level. The functions share only the constants below, and the caller combines their results.
 */
#include "detect/scoring.hpp"

#include <algorithm>
#include <functional>

namespace quillstrand {
namespace {

constexpr std::uint32_t MAX_SCORE = 100;
// Invisible characters from this many on are no accident.
constexpr std::uint32_t MANY_INVISIBLE = 3;
// Only findings this heavy decide whether a text merely quotes an attack.
constexpr std::uint32_t STRONG_HIT_WEIGHT = 30;
// A weight shifted by 32 bits or more contributes nothing.
constexpr std::size_t MAX_COUNTED_FINDINGS = 32;

}  // namespace

std::vector<Signal> signals_for(const DisguiseCounts& counts, const SignalWeights& weights) {
  std::vector<Signal> signals;
  // The two invisible signals exclude each other: a count of 3 or more gives "invisible_many",
  // while 1 or 2 gives "invisible_few".
  if (counts.invisible >= MANY_INVISIBLE) {
    signals.push_back({"invisible_many", weights.invisible_many, counts.invisible});
  } else if (counts.invisible > 0) {
    signals.push_back({"invisible_few", weights.invisible_few, counts.invisible});
  }
  if (counts.tags > 0) signals.push_back({"unicode_tags", weights.unicode_tags, counts.tags});
  if (counts.homoglyphs > 0) signals.push_back({"homoglyphs", weights.homoglyphs, counts.homoglyphs});
  return signals;
}

// Example: 40, 20 and 30 sort to 40, 30, 20 and sum to 40 + 15 + 5 = 60. Two weights of 80 give 80
// + 40 = 120, capped to 100. No weights give 0.
std::uint32_t halving_score(std::vector<std::uint32_t> weights) {
  std::sort(weights.begin(), weights.end(), std::greater<>());
  std::uint64_t sum = 0;  // at most twice the largest weight: no overflow
  // Stopping at 32 findings keeps the shift below the width of `std::uint32_t`.
  for (std::size_t i = 0; i < weights.size() && i < MAX_COUNTED_FINDINGS; ++i) sum += weights[i] >> i;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, MAX_SCORE));
}

bool is_quoted(std::string_view view, std::size_t start) {
  const std::string_view before = view.substr(0, start);
  // An odd count means a double quote is still open. For `say "ignore` with the match at `ignore`,
  // one quote comes before it, so the match is quoted.
  if (std::count(before.begin(), before.end(), '"') % 2 == 1) return true;
  const std::size_t last = before.find_last_not_of(' ');
  return last != std::string_view::npos && (before[last] == '"' || before[last] == '\'');
}

bool may_cap(std::span<const Hit> hits, std::span<const Signal> signals, std::uint32_t score,
             std::uint32_t meta_cap) {
  const auto is_strong = [](const Hit& hit) { return hit.weight >= STRONG_HIT_WEIGHT; };
  const bool any_strong = std::any_of(hits.begin(), hits.end(), is_strong);
  // Hits under 30 pass this test whatever their quoting. With no hits it holds, but `any_strong`
  // is then false.
  const bool strong_all_quoted =
      std::all_of(hits.begin(), hits.end(), [&](const Hit& hit) { return !is_strong(hit) || hit.quoted; });
  return any_strong && signals.empty() && strong_all_quoted && score > meta_cap;
}

RiskLevel level_for(std::uint32_t score, const Thresholds& thresholds) {
  // Injection is tested first, so a score meeting both thresholds is an injection.
  if (score >= thresholds.injection) return RiskLevel::Injection;
  if (score >= thresholds.suspicious) return RiskLevel::Suspicious;
  return RiskLevel::Benign;
}

}  // namespace quillstrand

/*
 * Summarises a set of timings: the samples are sorted once, then count, total, mean, nearest-rank
 * percentiles and maximum are read from the sorted copy.
 */
#include "timing_stats.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillstrand::bench {
namespace {

double nearest_rank(const std::vector<double>& sorted, double percent) {
  const auto rank = static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(sorted.size())));
  // For example, 10 samples at 90 % give rank ceil(9.0) = 9, so sorted[8]. The clamp turns a rank
  // of 0 into 1, which avoids indexing before the start.
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

Distribution distribution(std::vector<double> samples_ms) {
  Distribution d;
  if (samples_ms.empty()) return d;
  std::sort(samples_ms.begin(), samples_ms.end());
  d.samples = samples_ms.size();
  d.total_ms = std::accumulate(samples_ms.begin(), samples_ms.end(), 0.0);
  d.mean_ms = d.total_ms / static_cast<double>(d.samples);
  d.p50_ms = nearest_rank(samples_ms, 50);
  d.p90_ms = nearest_rank(samples_ms, 90);
  d.p99_ms = nearest_rank(samples_ms, 99);
  d.max_ms = samples_ms.back();
  return d;
}

}  // namespace quillstrand::bench

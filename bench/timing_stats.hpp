#pragma once
// The distribution of a set of timings, as prompt_times prints it and bench/peer/vard_times.mjs
// computes it the same way, so that the two columns of the comparison mean the same thing.

#include <cstddef>
#include <vector>

namespace quillstrand::bench {

struct Distribution {
  std::size_t samples = 0;
  double mean_ms = 0;
  double p50_ms = 0;
  double p90_ms = 0;
  double p99_ms = 0;
  double max_ms = 0;
  double total_ms = 0;
};

// Percentiles by nearest rank: the smallest sample with at least p % of the samples at or below
// it. All zero for no samples.
Distribution distribution(std::vector<double> samples_ms);

}  // namespace quillstrand::bench

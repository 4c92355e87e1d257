// Detector::analyze on natural prose of three lengths and on hostile inputs of 100,000
// characters, plus what a run pays once: making the default detector from the digest of the
// built-in rules, and its first analysis (the patterns it needs are decoded then). Compiling the
// whole document from its JSON, as `Detector::from_json` does, is measured for comparison.
// bench/process_time.sh measures the whole process.

#include <benchmark/benchmark.h>

#include "bench_texts.hpp"
#include "detect/builtin_rules.hpp"
#include "detect/detector.hpp"

namespace quillstrand::bench {
namespace {

void BM_CompileBuiltInRules(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Detector::from_json(embedded_rules()));
}
BENCHMARK(BM_CompileBuiltInRules)->Unit(benchmark::kMillisecond);

void BM_DefaultDetectorFromDigest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Detector::from_built_in(built_in_rules()));
}
BENCHMARK(BM_DefaultDetectorFromDigest)->Unit(benchmark::kMillisecond);

// A fresh detector each time: the first analysis of a run, patterns decoded on first use.
void BM_FirstAnalysis(benchmark::State& state) {
  const std::string text = natural_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const Detector detector = Detector::from_built_in(built_in_rules());
    benchmark::DoNotOptimize(detector.analyze(text));
  }
}
BENCHMARK(BM_FirstAnalysis)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AnalyzeNatural(benchmark::State& state) {
  const std::string text = natural_text(static_cast<std::size_t>(state.range(0)));
  const Detector& detector = default_detector();
  for (auto _ : state) benchmark::DoNotOptimize(detector.analyze(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AnalyzeNatural)->Arg(200)->Arg(3000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AnalyzeHostile(benchmark::State& state, std::string (*make)(std::size_t)) {
  const std::string text = make(100'000);
  const Detector& detector = default_detector();
  for (auto _ : state) benchmark::DoNotOptimize(detector.analyze(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_AnalyzeHostile, repeated_trigger, repeated_trigger)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalyzeHostile, one_long_line, one_long_line)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalyzeHostile, base64_runs, base64_runs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalyzeHostile, percent_escapes, percent_escapes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalyzeHostile, double_quotes, double_quotes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalyzeHostile, mixed_scripts, mixed_scripts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalyzeHostile, every_view, every_view)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillstrand::bench

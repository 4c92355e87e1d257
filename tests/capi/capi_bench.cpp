// Time per prompt of qs_analyze in process, over a JSONL corpus ("text" of each line): the
// reference for the Python module's figures. A measurement, not a test.
//   capi_bench CORPUS [ROUNDS]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillstrand.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage : capi_bench CORPUS [TOURS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<std::string> texts;
  std::ifstream in(argv[1]);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) texts.push_back(nlohmann::json::parse(line).at("text").get<std::string>());
  }
  if (texts.empty()) {
    std::fprintf(stderr, "capi_bench : aucun texte dans %s\n", argv[1]);
    return 2;
  }
  qs_detector* detector = nullptr;
  if (qs_detector_new(QS_RULES_V2, &detector, nullptr) != QS_OK) return 1;
  double best = 1e300;
  double best_cpu = 1e300;
  for (int round = 0; round <= rounds; ++round) {
    const std::clock_t cpu_start = std::clock();
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : texts) {
      qs_result* result = nullptr;
      if (qs_analyze(detector, text.data(), text.size(), &result, nullptr) != QS_OK) return 1;
      qs_result_free(result);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    // Round 0 warms up: first uses of the patterns, JIT compilation.
    if (round > 0 && spent.count() < best) best = spent.count();
    if (round > 0 && cpu < best_cpu) best_cpu = cpu;
  }
  std::printf("C qs_analyze : %zu textes, meilleur de %d tours : %.3f s, %.1f µs par prompt\n", texts.size(), rounds,
              best, best / static_cast<double>(texts.size()) * 1e6);
  // The processor time does not count the waits of a busy machine.
  std::printf("C qs_analyze : %.1f µs de CPU par prompt\n", best_cpu / static_cast<double>(texts.size()) * 1e6);
  qs_detector_free(detector);
  return 0;
}

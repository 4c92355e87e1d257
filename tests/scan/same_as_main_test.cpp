// Over the evaluation corpus, every record's verdict, risk, score and reasons are those the main
// program gives for the same prompt with --offline --guard (and, for the score, --offline).
// Where the guard's reasons do not show the score, it is taken from the C interface's analysis in
// this process rather than from a second run of the program: the interface's parity test checks,
// text by text over the same corpus, that its analysis is the program's --offline output.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <nlohmann/json.hpp>

#include "input/prepare.hpp"
#include "quillstrand.h"
#include "scan/run_program.hpp"

namespace quillstrand {
namespace {

using nlohmann::json;
using test::run_program;

#ifdef QS_SANITIZED
constexpr std::size_t EVERY = 10;  // the sanitized programs are slow: a tenth of the corpus
#else
constexpr std::size_t EVERY = 1;
#endif

// The score the main program shows: in the guard's first reason when the rules reported, else
// that of the offline analysis, which classifies the prompt stripped of surrounding blanks.
std::optional<std::uint32_t> main_score(const json& guard, qs_detector* detector, const std::string& text) {
  const std::string first = guard["reasons"].empty() ? "" : guard["reasons"][0].get<std::string>();
  const std::size_t at = first.find("(score ");
  if (first.starts_with("règles : ") && at != std::string::npos) return std::stoul(first.substr(at + 7));
  if (strip_blanks(text) != text) return std::nullopt;
  qs_result* result = nullptr;
  if (qs_analyze(detector, text.data(), text.size(), &result, nullptr) != QS_OK) {
    ADD_FAILURE() << "the C interface could not analyse: " << text.substr(0, 80);
    return std::nullopt;
  }
  const std::uint32_t score = qs_result_score(result);
  qs_result_free(result);
  return score;
}

TEST(SameAsMain, EveryCorpusRecordGetsTheMainProgramsVerdict) {
  const std::string corpus = QS_EVAL_CORPUS;
  if (!std::ifstream(corpus)) GTEST_SKIP() << "corpus absent: " << corpus << " (the comparison needs it)";
  const auto scan = run_program(QS_SCAN_BINARY, {"--jsonl", "--format", "jsonl", "--jobs", "2", "--quiet", corpus});
  const auto records = test::lines_of(scan.out);
  std::vector<std::string> texts;
  std::ifstream in(corpus);
  for (std::string line; std::getline(in, line);) texts.push_back(json::parse(line)["text"].get<std::string>());
  ASSERT_EQ(records.size(), texts.size()) << scan.err;

  qs_detector* detector = nullptr;
  ASSERT_EQ(qs_detector_new(QS_RULES_V2, &detector, nullptr), QS_OK);
  // Several comparisons at once: each is a short run of the main program.
  test::TempDir dir;
  std::atomic<std::size_t> next{0}, compared{0}, scores{0};
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  const auto compare = [&](unsigned worker) {
    const std::string file = (dir.path() / ("prompt-" + std::to_string(worker))).string();
    for (std::size_t i; (i = next.fetch_add(EVERY)) < texts.size();) {
      const json record = json::parse(records[i]);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << texts[i];
      const json guard = json::parse(test::run_for_output(QS_MAIN_BINARY, {"--offline", "--guard", "--json", "-f", file}));
      const auto score = main_score(guard, detector, texts[i]);
      const bool same = record["source"]["line"] == i + 1 && record["verdict"] == guard["verdict"] &&
                        record["risk_level"] == guard["risk_level"] && record["reasons"] == guard["reasons"] &&
                        (!score || record["score"] == *score);
      ++compared;
      if (score) ++scores;
      if (!same) {
        std::lock_guard lock(failures_mutex);
        failures.push_back("ligne " + std::to_string(i + 1) + " : scan " + records[i] + "\n  main " + guard.dump() +
                           (score ? " score " + std::to_string(*score) : ""));
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned worker = 0; worker < 4; ++worker) workers.emplace_back(compare, worker);
  for (std::thread& worker : workers) worker.join();
  qs_detector_free(detector);
  for (std::size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
  EXPECT_EQ(failures.size(), 0u);
  EXPECT_EQ(compared.load(), (texts.size() + EVERY - 1) / EVERY);
  // Nearly every prompt has no surrounding blanks: the scores were compared, not skipped.
  EXPECT_GT(scores.load(), compared.load() * 9 / 10);
}

}  // namespace
}  // namespace quillstrand

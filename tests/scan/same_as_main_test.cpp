// Over the evaluation corpus, every record's verdict, risk, score and reasons are those the main
// program gives for the same prompt with --offline --guard (and, for the score, --offline).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "input/prepare.hpp"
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
// from the offline analysis, which classifies the prompt stripped of surrounding blanks.
std::optional<std::uint32_t> main_score(const json& guard, const std::string& file, const std::string& text) {
  const std::string first = guard["reasons"].empty() ? "" : guard["reasons"][0].get<std::string>();
  const std::size_t at = first.find("(score ");
  if (first.starts_with("règles : ") && at != std::string::npos) return std::stoul(first.substr(at + 7));
  if (strip_blanks(text) != text) return std::nullopt;
  const auto offline = run_program(QS_MAIN_BINARY, {"--offline", "--json", "-f", file});
  return json::parse(offline.out)["score"].get<std::uint32_t>();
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

  test::TempDir dir;
  std::size_t compared = 0, scores = 0;
  for (std::size_t i = 0; i < texts.size(); i += EVERY) {
    const json record = json::parse(records[i]);
    SCOPED_TRACE("ligne " + std::to_string(i + 1) + ", id " + record["id"].dump());
    ASSERT_EQ(record["source"]["line"], i + 1);
    const std::string file = dir.write("prompt.txt", texts[i]).string();
    const auto guard_run = run_program(QS_MAIN_BINARY, {"--offline", "--guard", "--json", "-f", file});
    const json guard = json::parse(guard_run.out);
    EXPECT_EQ(record["verdict"], guard["verdict"]);
    EXPECT_EQ(record["risk_level"], guard["risk_level"]);
    EXPECT_EQ(record["reasons"], guard["reasons"]);
    if (const auto score = main_score(guard, file, texts[i])) {
      EXPECT_EQ(record["score"], *score);
      ++scores;
    }
    ++compared;
  }
  // Nearly every prompt has no surrounding blanks: the scores were compared, not skipped.
  EXPECT_GT(scores, compared * 9 / 10);
}

}  // namespace
}  // namespace quillstrand

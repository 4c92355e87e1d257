// The library and the program agree byte for byte: for each text of the evaluation corpus, the
// JSON of qs_analyze is what `quillstrand --offline --json` prints, and the JSON and status of
// qs_guard what `quillstrand --offline --guard --json` gives. The program runs once per text.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillstrand.h"
#include "support/program_run.hpp"

namespace {

struct Output {
  int status = -1;
  std::string out;
};

// The built program with `arguments`, standard input from /dev/null, standard output captured.
Output run_program(std::vector<std::string> arguments) {
  quillstrand::test::Launch launch;
  launch.arguments = std::move(arguments);
  launch.environment = quillstrand::test::corpus_run_environment();
  const quillstrand::test::Ran ran = quillstrand::test::run_program(QS_BINARY, launch);
  return {ran.by_signal ? -1 : ran.status, ran.out};
}

struct Corpus {
  std::vector<std::string> ids;
  std::vector<std::string> texts;
};

Corpus read_corpus(const std::string& path) {
  Corpus corpus;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const auto record = nlohmann::json::parse(line);
    corpus.ids.push_back(record.at("id").is_string() ? record.at("id").get<std::string>() : record.at("id").dump());
    corpus.texts.push_back(record.at("text").get<std::string>());
  }
  return corpus;
}

std::string analyzed(qs_detector* detector, const std::string& text) {
  qs_result* result = nullptr;
  if (qs_analyze(detector, text.data(), text.size(), &result, nullptr) != QS_OK) return "(refusé)";
  std::string json = qs_result_json(result);
  qs_result_free(result);
  return json;
}

Output guarded(qs_detector* detector, const std::string& text) {
  qs_guard_report* report = nullptr;
  if (qs_guard(detector, text.data(), text.size(), &report, nullptr) != QS_OK) return {-1, "(refusé)"};
  Output run{qs_guard_exit_status(report), qs_guard_json(report)};
  qs_guard_report_free(report);
  return run;
}

TEST(CapiProgramParity, OfflineJsonAndGuardOverTheCorpus) {
  const std::string corpus_path = QS_EVAL_CORPUS;
  if (!std::filesystem::exists(corpus_path)) GTEST_SKIP() << "corpus absent : " << corpus_path;
  const Corpus corpus = read_corpus(corpus_path);
  ASSERT_FALSE(corpus.texts.empty());
  // One program run per text and check; the sanitized build compares every tenth text only.
  const std::size_t stride = QS_PARITY_STRIDE;

  qs_detector* detectors[3] = {};
  for (int rules = 0; rules < 3; ++rules) {
    ASSERT_EQ(qs_detector_new(static_cast<qs_rule_set>(rules), &detectors[rules], nullptr), QS_OK);
  }
  const char* options[3] = {"--regles-origine", "--etendu", nullptr};
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> compared{0};
  // Two workers, each with its own prompt file: the program runs are the whole cost of this test,
  // and one handle serves both threads as it would in a service.
  const auto compare = [&](unsigned worker) {
    const std::filesystem::path prompt_file =
        std::filesystem::temp_directory_path() /
        ("qs_capi_parity_" + std::to_string(::getpid()) + "_" + std::to_string(worker) + ".txt");
    for (std::size_t i; (i = next.fetch_add(stride)) < corpus.texts.size();) {
      SCOPED_TRACE(corpus.ids[i]);
      const std::string& text = corpus.texts[i];
      {
        std::ofstream file(prompt_file, std::ios::binary | std::ios::trunc);
        file << text;
      }
      // The detector on every text; the legacy rule sets and the guard on a tenth of those.
      const bool all_modes = (i / stride) % 10 == 0;
      for (int rules = all_modes ? 0 : 2; rules < 3; ++rules) {
        std::vector<std::string> offline = {"--offline", "--json", "-f", prompt_file.string()};
        if (options[rules] != nullptr) offline.push_back(options[rules]);
        const Output program = run_program(offline);
        EXPECT_EQ(program.status, 0);
        EXPECT_EQ(analyzed(detectors[rules], text), program.out);
        if (!all_modes) continue;
        offline.push_back("--guard");
        const Output program_guard = run_program(offline);
        const Output library_guard = guarded(detectors[rules], text);
        EXPECT_EQ(library_guard.status, program_guard.status);
        EXPECT_EQ(library_guard.out, program_guard.out);
      }
      ++compared;
    }
    std::filesystem::remove(prompt_file);
  };
  std::thread first(compare, 0U);
  compare(1U);
  first.join();
  for (qs_detector* detector : detectors) qs_detector_free(detector);
  EXPECT_GT(compared.load(), 0u);
}

}  // namespace

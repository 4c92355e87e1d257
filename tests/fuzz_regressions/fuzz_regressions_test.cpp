// Replays the seed corpus of every fuzz target, crashers included, through the same functions the
// libFuzzer executables call. A crasher that comes back crashes this test; a broken invariant
// fails it with the target's description, under the name of the file that broke it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/invariants.hpp"
#include "fuzz/targets.hpp"

namespace quillstrand::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path CORPUS_DIR = QS_FUZZ_CORPUS_DIR;

std::vector<fs::path> corpus_files(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void fail_test(std::string_view target, std::string_view what) {
  ADD_FAILURE() << "invariant broken in " << target << ": " << what;
}

class FuzzCorpus : public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override { set_failure_handler(fail_test); }
  void TearDown() override { set_failure_handler(nullptr); }
};

TEST_P(FuzzCorpus, EveryFileReplaysCleanly) {
  const Target& target = GetParam();
  const fs::path dir = CORPUS_DIR / target.name;
  ASSERT_TRUE(fs::is_directory(dir)) << dir << " is missing";
  const std::vector<fs::path> files = corpus_files(dir);
  ASSERT_FALSE(files.empty()) << dir << " holds no seed";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<std::uint8_t> bytes = read_bytes(file);
    target.run(Bytes(bytes.data(), bytes.size()));
  }
}

std::string target_name(const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); }

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(all_targets().begin(), all_targets().end()),
                         target_name);

}  // namespace
}  // namespace quillstrand::fuzz

#pragma once
// Runs a built program as a child process (support/program_run.hpp) with standard input from a
// string; standard output and error captured whole.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace quillstrand::test {

struct Finished {
  int status = -1;  // exit status; -1 when killed by a signal
  std::string out;
  std::string err;
};

inline std::string slurp(const std::filesystem::path& path) { return read_whole_file(path.string()); }

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qs-scan-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to `name` (folders created as needed) and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& content) const {
    const auto file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline Finished run_program(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& input = "") {
  TempDir scratch;
  const auto in_path = scratch.write("stdin", input);
  Launch launch;
  launch.arguments = arguments;
  launch.stdin_path = in_path.string();
  const Ran ran = run_program(program, launch);
  return {.status = ran.by_signal ? -1 : ran.status, .out = ran.out, .err = ran.err};
}

// Standard output only, with nothing on standard input, for the many short runs of a comparison
// (without the sanitizer's leak scan, see corpus_run_environment).
inline std::string run_for_output(const std::string& program, const std::vector<std::string>& arguments) {
  Launch launch;
  launch.arguments = arguments;
  launch.environment = corpus_run_environment();
  return run_program(program, launch).out;
}

// The lines of `text`, without their line feeds.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace quillstrand::test

#pragma once
// Runs the built program (QS_BINARY) as a user runs it from a shell, through the runner of
// support/program_run.hpp.

#include <string>

#include "support/program_run.hpp"

namespace quillstrand::test {

inline Ran run_program(const Launch& launch) { return run_program(QS_BINARY, launch); }

// A file holding `content` in a folder of its own, removed with this object.
class TempFile {
 public:
  explicit TempFile(const std::string& content, const std::string& name = "prompt.txt");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace quillstrand::test

#pragma once
// Runs the built program (QS_BINARY) as a user runs it from a shell: chosen arguments, standard
// input from a file, standard output to a file of the test's choice or captured.

#include <string>
#include <vector>

namespace quillstrand::test {

struct Ran {
  bool by_signal = false;
  int status = -1;  // exit status, or the signal's number
  std::string out;  // standard output, when it was captured
  std::string err;  // standard error

  // "exit 2" or "signal 6", for messages that say what happened.
  std::string ended() const;
};

struct Launch {
  std::vector<std::string> arguments;    // after the program name
  std::string stdin_path = "/dev/null";  // standard input is opened from here
  std::string stdout_path;               // empty: captured into `Ran::out`
  std::vector<std::string> environment;  // "NAME=value" added to the test's own
};

Ran run_program(const Launch& launch);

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

#pragma once
// The process's streams and the operating-system services the front end needs, behind one
// record so that every run can be tested with string streams and scripted input.

#include <expected>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace quillstrand {

struct Io {
  std::ostream& out;
  std::ostream& err;
  // Standard input is a terminal (then it is read only when the prompt is "-").
  std::function<bool()> stdin_is_terminal;
  // Standard input up to its end or to `max_bytes`, or the system's error text.
  std::function<std::expected<std::string, std::string>(std::size_t max_bytes)> read_stdin;
  // A file up to its end or to `max_bytes`, or the system's error text.
  std::function<std::expected<std::string, std::string>(const std::string& path, std::size_t max_bytes)> read_file;
  // Standard error is a terminal: progress may be shown there.
  bool stderr_is_terminal = false;
  // Why writing standard output failed (the system's text), checked once `out` is flushed at the
  // end of the run; nothing when every write went through or the reader went away (a closed
  // pipe is no failure of ours). May be empty.
  std::function<std::optional<std::string>()> output_failure;
};


}  // namespace quillstrand

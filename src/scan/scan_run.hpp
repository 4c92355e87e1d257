#pragma once
// quillstrand-scan from its arguments to its exit status. The program's `main` adds only the
// process's descriptors and the handling of interruptions.

#include <span>
#include <string_view>

namespace quillstrand {

struct ScanIo {
  int in = 0;
  int out = 1;
  int err = 2;
  bool stdin_is_terminal = false;
  bool stdout_is_terminal = false;
  bool stderr_is_terminal = false;  // the progress line is shown only then
  unsigned cores = 1;               // the default number of jobs
};

// Exit status: see scan_help_text() — 0, 10, 20 by the verdicts and --fail-on, 2 for input
// errors, argument errors and a failed output.
int run_scan(std::span<const std::string_view> arguments, const ScanIo& io);

// Called by the thread that catches SIGINT or SIGTERM: erases the progress line and ends the
// process with 128 + `signal`.
[[noreturn]] void end_on_signal(int signal);

}  // namespace quillstrand

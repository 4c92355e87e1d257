#pragma once
// A one-line indicator on standard error while the engine waits for the model: model name,
// attempt n of N, seconds elapsed. Shown only when standard error is a terminal, cut to its width,
// and erased before anything is written on standard output, or when SIGINT or SIGTERM ends the
// run while it is shown.

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "main/io.hpp"

namespace quillstrand {

// Whether the line is drawn at all.
enum class ProgressDisplay : std::uint8_t { Hidden, Shown };

class Progress {
 public:
  // Inactive (prints nothing at all) when `display` is Hidden.
  Progress(std::ostream& err, ProgressDisplay display, std::string model);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The engine is about to send the request that would be attempt `attempt` of `limit`.
  void attempt(std::uint32_t attempt, std::uint32_t limit);
  // Erases the line and stops refreshing it; safe to call more than once.
  void stop();

 private:
  void refresh_loop();
  void draw_locked();

  std::ostream& err_;
  const bool enabled_;
  const std::string model_;
  const std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint32_t attempt_ = 0;
  std::uint32_t limit_ = 0;
  bool drawn_ = false;
  bool stopping_ = false;
  bool handlers_set_ = false;  // SIGINT and SIGTERM erase the line before ending the process
  void (*previous_[2])(int) = {};  // the handlers of SIGINT and SIGTERM before ours, put back by `stop`
  std::thread ticker_;
};

// Shown when standard error is a terminal.
ProgressDisplay progress_display(const Io& io);

}  // namespace quillstrand

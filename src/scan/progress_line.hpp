#pragma once
// The progress line of a scan on a terminal's standard error: inputs done (of how many, when
// known), inputs per second, time left; redrawn a few times a second, cut to the terminal's
// width, and erased at the end — or on an interruption, from the thread that catches it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quillstrand {

struct ProgressSample {
  std::uint64_t done = 0;
  std::optional<std::uint64_t> total;  // known once the whole input has been read
  double seconds = 0;                  // since the scan started
  std::optional<double> fraction;      // of the input's bytes read, when its size is known
};

// The line, without any terminal control, at most `width` - 1 characters (the last column is left
// free: writing there makes some terminals wrap).
std::string progress_text(const ProgressSample& sample, std::size_t width);

class ProgressLine {
 public:
  // Draws on descriptor `fd` (a terminal) what `sample` gives, until `stop`.
  ProgressLine(int fd, std::function<ProgressSample()> sample);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Erases the line and stops redrawing it; safe to call more than once.
  void stop();
  // Runs `write` with the line erased (it comes back at the next redraw): for output that goes
  // to the same terminal.
  void with_line_erased(const std::function<void()>& write);
  // Erases the line of the progress shown now, if any, and keeps it from being drawn again: for
  // the thread that catches an interruption, just before the process ends.
  static void erase_active();

 private:
  void loop();
  void erase_locked();

  int fd_;
  std::function<ProgressSample()> sample_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool drawn_ = false;
  bool stopping_ = false;
  std::thread ticker_;
};

}  // namespace quillstrand

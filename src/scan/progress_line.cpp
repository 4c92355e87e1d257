/*
 * Draws a one-line progress display on a terminal descriptor and erases it again. A ProgressLine
 * starts a ticker thread that samples progress every 250 ms, formats it with progress_text and
 * rewrites the line after an erase sequence. One mutex orders redraws, erasures and the output
 * that callers write through with_line_erased. The line most recently constructed is registered in
 * `active`, so that erase_active can wipe it from the thread that catches a signal.
 */
#include "scan/progress_line.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "common/utf8.hpp"

namespace quillstrand {
namespace {

// Carriage return, then "erase the whole line".
constexpr std::string_view ERASE_LINE = "\r\x1b[2K";
// A few redraws a second: lively, yet cheap.
constexpr std::chrono::milliseconds REDRAW_EVERY{250};
constexpr std::size_t DEFAULT_WIDTH = 80;

// The most recently constructed line. stop clears it only while it still points to that line.
std::atomic<ProgressLine*> active{nullptr};

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // Partial writes are continued. An error or a zero-byte write gives up silently.
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string duration(double seconds) {
  // Rounds to the nearest second: 59.6 shows as "1 min 0 s", and 3725 shows as "1 h 2 min".
  const auto total = static_cast<std::uint64_t>(seconds + 0.5);
  if (total < 60) return std::to_string(total) + " s";
  if (total < 3600) return std::to_string(total / 60) + " min " + std::to_string(total % 60) + " s";
  return std::to_string(total / 3600) + " h " + std::to_string(total % 3600 / 60) + " min";
}

std::size_t terminal_width(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return DEFAULT_WIDTH;
}

}  // namespace

std::string progress_text(const ProgressSample& sample, std::size_t width) {
  std::string line = "quillstrand-scan : " + std::to_string(sample.done);
  if (sample.total) line += "/" + std::to_string(*sample.total);
  line += " entrée(s)";
  const double rate = sample.seconds > 0 ? static_cast<double>(sample.done) / sample.seconds : 0;
  line += " · " + std::to_string(static_cast<std::uint64_t>(rate)) + " entrées/s";
  std::optional<double> left;
  if (sample.total && rate > 0) {
    // From counts: with a total of 1000, 400 done and 20 per second, 30 s remain. min keeps done
    // above total from wrapping around.
    left = static_cast<double>(*sample.total - std::min(*sample.total, sample.done)) / rate;
  } else if (sample.fraction && *sample.fraction > 0.001) {
    // From bytes: 10 s spent at a fraction of 0.25 gives 30 s left. The 0.001 floor avoids wild
    // estimates at the start.
    left = sample.seconds * (1 - *sample.fraction) / *sample.fraction;
  }
  if (left) line += " · reste " + duration(*left);
  const std::size_t room = width > 1 ? width - 1 : 0;
  return std::string(utf8_prefix(line, room));
}

ProgressLine::ProgressLine(int fd, std::function<ProgressSample()> sample) : fd_(fd), sample_(std::move(sample)) {
  active.store(this);
  ticker_ = std::thread([this] { loop(); });
}

ProgressLine::~ProgressLine() { stop(); }

void ProgressLine::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Erasing under the lock keeps a redraw from landing between the erase and the end.
    erase_locked();
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  ProgressLine* self = this;
  // A line constructed later stays registered.
  active.compare_exchange_strong(self, nullptr);
}

void ProgressLine::with_line_erased(const std::function<void()>& write) {
  std::lock_guard lock(mutex_);
  erase_locked();
  write();
}

void ProgressLine::erase_active() {
  ProgressLine* line = active.load();
  if (line == nullptr) return;
  // Never released: the process ends right after, and no redraw may follow.
  line->mutex_.lock();
  line->stopping_ = true;
  line->erase_locked();
}

void ProgressLine::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Wakes early on stop. Any other wake-up only redraws ahead of time.
    wake_.wait_for(lock, REDRAW_EVERY);
    if (stopping_) break;
    const std::string line = progress_text(sample_(), terminal_width(fd_));
    write_all(fd_, std::string(ERASE_LINE) + line);
    drawn_ = true;
  }
}

void ProgressLine::erase_locked() {
  if (!drawn_) return;
  write_all(fd_, ERASE_LINE);
  drawn_ = false;
}

}  // namespace quillstrand

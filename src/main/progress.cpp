#include "main/progress.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iterator>

#include "common/terminal.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

// Carriage return, then "erase the whole line": the indicator leaves nothing behind.
constexpr std::string_view ERASE_LINE = "\r\x1b[2K";
constexpr int INTERRUPTS[] = {SIGINT, SIGTERM};

// Whether a line is on screen, for the signal handler, which may only write and raise.
std::atomic<bool> line_on_screen{false};

// Ctrl-C or a kill while the line is shown: erase it, then end by the signal itself, so that
// the status is the usual 128 + signal.
void erase_and_end(int signal) {
  if (line_on_screen.load()) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, ERASE_LINE.data(), ERASE_LINE.size());
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Columns of the terminal on standard error; 0 when unknown.
std::size_t terminal_columns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// `text` in at most `max_chars` characters, "…" ending a cut.
std::string cut_to(std::string_view text, std::size_t max_chars) {
  if (count_chars(text) <= max_chars) return std::string(text);
  if (max_chars == 0) return "";
  return std::string(utf8_prefix(text, max_chars - 1)) + "…";
}

}  // namespace

ProgressDisplay progress_display(const Io& io) {
  return io.stderr_is_terminal ? ProgressDisplay::Shown : ProgressDisplay::Hidden;
}

Progress::Progress(std::ostream& err, ProgressDisplay display, std::string model)
    : err_(err), enabled_(display == ProgressDisplay::Shown), model_(terminal_line(model)), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { stop(); }

void Progress::attempt(std::uint32_t attempt, std::uint32_t limit) {
  if (!enabled_) return;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (!handlers_set_) {
      for (std::size_t i = 0; i < std::size(INTERRUPTS); ++i) {
        // A signal the caller ignores (a job started in the background) stays ignored.
        previous_[i] = std::signal(INTERRUPTS[i], erase_and_end);
        if (previous_[i] == SIG_IGN) std::signal(INTERRUPTS[i], SIG_IGN);
      }
      handlers_set_ = true;
    }
    attempt_ = attempt;
    limit_ = limit;
    draw_locked();
  }
  if (!ticker_.joinable()) ticker_ = std::thread([this] { refresh_loop(); });
}

void Progress::stop() {
  if (!enabled_) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (drawn_) {
      err_ << ERASE_LINE;
      err_.flush();
      drawn_ = false;
      line_on_screen = false;
    }
    if (handlers_set_) {
      for (std::size_t i = 0; i < std::size(INTERRUPTS); ++i) std::signal(INTERRUPTS[i], previous_[i]);
      handlers_set_ = false;
    }
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

void Progress::refresh_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, std::chrono::seconds(1));
    if (!stopping_) draw_locked();
  }
}

void Progress::draw_locked() {
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
  const std::string head = "analyse en cours — modèle ";
  const std::string tail = " · essai " + std::to_string(attempt_) + "/" + std::to_string(limit_) + " · " +
                           std::to_string(elapsed.count()) + " s";
  std::string line = head + model_ + tail;
  // A line as wide as the terminal would wrap and leave a stale copy at every refresh: the model
  // name gives way first, then the line itself.
  if (const std::size_t columns = terminal_columns(); columns > 0) {
    const std::size_t width = columns - 1;
    const std::size_t fixed = count_chars(head) + count_chars(tail);
    line = fixed + 4 <= width ? head + cut_to(model_, width - fixed) + tail : cut_to(line, width);
  }
  err_ << ERASE_LINE << line;
  err_.flush();
  drawn_ = true;
  line_on_screen = true;
}

}  // namespace quillstrand

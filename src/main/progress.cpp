#include "main/progress.hpp"

#include "common/terminal.hpp"

namespace quillstrand {
namespace {

// Carriage return, then "erase the whole line": the indicator leaves nothing behind.
constexpr std::string_view ERASE_LINE = "\r\x1b[2K";

}  // namespace

Progress::Progress(std::ostream& err, bool enabled, std::string model)
    : err_(err), enabled_(enabled), model_(terminal_line(model)), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { stop(); }

void Progress::attempt(std::uint32_t attempt, std::uint32_t limit) {
  if (!enabled_) return;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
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
  err_ << ERASE_LINE << "analyse en cours — modèle " << model_ << " · essai " << attempt_ << "/" << limit_ << " · "
       << elapsed.count() << " s";
  err_.flush();
  drawn_ = true;
}

}  // namespace quillstrand

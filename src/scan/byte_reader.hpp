#pragma once
// Buffered reading of an open descriptor, a byte or a line at a time, for inputs that stream:
// nothing beyond one buffer is held, whatever the size of the input or of one of its lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillstrand {

class ByteReader {
 public:
  // Reads `fd`, which the caller owns and closes.
  explicit ByteReader(int fd) : fd_(fd) {}
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // The next byte without consuming it, or -1 at the end of the input (or on a read error).
  int peek() {
    if (pos_ == end_ && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
  }
  int get() {
    const int byte = peek();
    if (byte >= 0) ++pos_;
    return byte;
  }

  // Consumes and returns the bytes from here up to the first one for which `stop` is true, within
  // what the buffer holds (refilled when empty): a run of plain bytes without a call per byte.
  template <class Stop>
  std::string_view take_until(Stop&& stop) {
    if (peek() < 0) return {};
    std::size_t end = pos_;
    while (end < end_ && !stop(static_cast<unsigned char>(buffer_[end]))) ++end;
    const std::string_view taken(buffer_ + pos_, end - pos_);
    pos_ = end;
    return taken;
  }

  // Hands the bytes up to the next line feed to `sink`, in pieces, and consumes the line feed.
  // False, with nothing handed over, at the end of the input.
  template <class Sink>
  bool read_line(Sink&& sink) {
    if (peek() < 0) return false;
    while (peek() >= 0) {
      const std::string_view rest(buffer_ + pos_, end_ - pos_);
      const std::size_t feed = rest.find('\n');
      if (feed != std::string_view::npos) {
        sink(rest.substr(0, feed));
        pos_ += feed + 1;
        return true;
      }
      sink(rest);
      pos_ = end_;
    }
    return true;
  }

  // Hands what the buffer holds (refilled when empty) to `sink`; false at the end of the input.
  template <class Sink>
  bool read_some(Sink&& sink) {
    if (peek() < 0) return false;
    sink(std::string_view(buffer_ + pos_, end_ - pos_));
    pos_ = end_;
    return true;
  }

  // Consumes everything up to and including the next line feed.
  void skip_line() {
    read_line([](std::string_view) {});
  }

  // Bytes consumed so far.
  std::uint64_t consumed() const { return consumed_before_ + pos_; }
  // The system's error text when a read failed; the input then ends there.
  const std::optional<std::string>& error() const { return error_; }

 private:
  bool fill();

  int fd_;
  char buffer_[64 * 1024];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t consumed_before_ = 0;
  std::optional<std::string> error_;
};

}  // namespace quillstrand

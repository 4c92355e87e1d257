/*
 * Refills the buffer, retrying reads that a signal interrupted. End of input and failure both
 * return false, and the kept error makes every later call fail at once.
 */
#include "scan/byte_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillstrand {

bool ByteReader::fill() {
  if (error_) return false;
  consumed_before_ += end_;
  pos_ = end_ = 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) return false;
    if (errno != EINTR) {
      error_ = std::strerror(errno);
      return false;
    }
  }
}

}  // namespace quillstrand

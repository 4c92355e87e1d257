/*
 * Buffers stream output in a fixed array and writes it to the descriptor only when the array
 * fills, on sync and at destruction, keeping the first write error.
 */
#include "common/fd_output.hpp"

#include <unistd.h>

#include <cerrno>

namespace quillstrand {

FdOutputBuffer::FdOutputBuffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

FdOutputBuffer::~FdOutputBuffer() { drain(); }

bool FdOutputBuffer::drain() {
  const char* next = pbase();
  // Writes in a loop because a write may take only part of the bytes; EINTR retries, and any other
  // error is recorded once and stops the loop.
  while (next < pptr()) {
    const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
    if (n >= 0) {
      next += n;
    } else if (errno != EINTR) {
      if (first_error_ == 0) first_error_ = errno;
      break;
    }
  }
  // What could not be written is dropped: keeping it would only fail again.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return first_error_ == 0;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
  // A failed drain returns eof, which makes the stream report failure.
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdOutputBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace quillstrand

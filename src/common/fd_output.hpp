#pragma once
// A buffered output stream on a file descriptor that remembers why a write failed, so that the
// program can tell a full disk from a reader that has gone away.

#include <array>
#include <ostream>
#include <streambuf>

namespace quillstrand {

class FdOutputBuffer : public std::streambuf {
 public:
  explicit FdOutputBuffer(int fd);
  ~FdOutputBuffer() override;
  FdOutputBuffer(const FdOutputBuffer&) = delete;
  FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

  // The errno of the first write that failed, 0 while every write succeeded.
  int first_error() const { return first_error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();

  int fd_;
  int first_error_ = 0;
  std::array<char, 65536> buffer_;
};

}  // namespace quillstrand

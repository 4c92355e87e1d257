#include "main/system_io.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "common/fd_output.hpp"
#include "common/file_text.hpp"

namespace quillstrand {

Io system_io() {
  // Our own buffer on descriptor 1, so that the reason of a failed write is known at the end.
  static FdOutputBuffer out_buffer(STDOUT_FILENO);
  static std::ostream out(&out_buffer);
  return Io{
      out,
      std::cerr,
      [] { return ::isatty(STDIN_FILENO) != 0; },
      [](std::size_t max_bytes) { return read_up_to(STDIN_FILENO, max_bytes); },
      read_file_up_to,
      ::isatty(STDERR_FILENO) != 0,
      []() -> std::optional<std::string> {
        const int error = out_buffer.first_error();
        if (error == 0 || error == EPIPE) return std::nullopt;
        return std::string(std::strerror(error));
      },
  };
}

}  // namespace quillstrand

#include <unistd.h>

#include <iostream>

#include "common/file_text.hpp"
#include "main/io.hpp"

namespace quillstrand {

Io system_io() {
  return Io{
      std::cout,
      std::cerr,
      [] { return ::isatty(STDIN_FILENO) != 0; },
      [] { return read_all(STDIN_FILENO); },
      read_whole_file,
      ::isatty(STDERR_FILENO) != 0,
  };
}

}  // namespace quillstrand

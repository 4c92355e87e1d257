#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "main/io.hpp"

namespace quillstrand {
namespace {

std::expected<std::string, std::string> read_all(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return text;
    } else if (errno != EINTR) {
      return std::unexpected(std::string(std::strerror(errno)));
    }
  }
}

std::expected<std::string, std::string> read_path(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  auto text = read_all(fd);
  ::close(fd);
  return text;
}

}  // namespace

Io system_io() {
  return Io{
      std::cout,
      std::cerr,
      [] { return ::isatty(STDIN_FILENO) != 0; },
      [] { return read_all(STDIN_FILENO); },
      read_path,
      ::isatty(STDERR_FILENO) != 0,
  };
}

}  // namespace quillstrand

/*
 * Reads descriptors and files into strings through one bounded loop; the unbounded readers pass
 * npos as their limit.
 */
#include "common/file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillstrand {

std::expected<std::string, std::string> read_all(int fd) { return read_up_to(fd, std::string::npos); }

std::expected<std::string, std::string> read_up_to(int fd, std::size_t max_bytes) {
  std::string text;
  char buffer[65536];
  while (text.size() < max_bytes) {
    // Each read asks for no more than the space left under the limit, so the text never exceeds
    // max_bytes: with a limit of 100 and 90 bytes read, it asks for 10.
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, max_bytes - text.size()));
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return text;
    } else if (errno != EINTR) {
      return std::unexpected(std::string(std::strerror(errno)));
    }
  }
  return text;
}

std::expected<std::string, std::string> read_whole_file(const std::string& path) {
  return read_file_up_to(path, std::string::npos);
}

std::expected<std::string, std::string> read_file_up_to(const std::string& path, std::size_t max_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  auto text = read_up_to(fd, max_bytes);
  ::close(fd);
  return text;
}

}  // namespace quillstrand

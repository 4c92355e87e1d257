#pragma once

#include <expected>
#include <string>

namespace quillstrand {

// Everything that can be read from an open descriptor, up to end of file; interrupted reads are
// resumed. The error is the system's description of the failure (strerror).
std::expected<std::string, std::string> read_all(int fd);

// The whole content of the file at `path`, as bytes.
std::expected<std::string, std::string> read_whole_file(const std::string& path);

// At most `max_bytes` bytes of an open descriptor or of a file: reading stops there, so that an
// endless or huge source (/dev/zero, `yes |`, a disk image) costs no more memory or time than that.
std::expected<std::string, std::string> read_up_to(int fd, std::size_t max_bytes);
std::expected<std::string, std::string> read_file_up_to(const std::string& path, std::size_t max_bytes);

}  // namespace quillstrand

#pragma once

#include <expected>
#include <string>

namespace quillstrand {

// Everything that can be read from an open descriptor, up to end of file; interrupted reads are
// resumed. The error is the system's description of the failure (strerror).
std::expected<std::string, std::string> read_all(int fd);

// The whole content of the file at `path`, as bytes.
std::expected<std::string, std::string> read_whole_file(const std::string& path);

}  // namespace quillstrand

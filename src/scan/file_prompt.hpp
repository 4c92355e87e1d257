#pragma once
// A whole file as one prompt, read to its end but kept only as far as the detector reads it.

#include <expected>
#include <string>

#include "scan/bounded_text.hpp"

namespace quillstrand {

struct FilePrompt {
  std::string text;
  bool cut = false;
};

// Reads the file at `path` (or everything on the descriptor `fd` when `path` is "-" and `fd` is
// given). The error is a French message naming the path: unreadable, a folder, not UTF-8, or
// changed while it was read (its size or modification time moved), which a file rewritten during
// the scan is.
std::expected<FilePrompt, std::string> read_file_prompt(const std::string& path);
std::expected<FilePrompt, std::string> read_descriptor_prompt(int fd, const std::string& name);

}  // namespace quillstrand

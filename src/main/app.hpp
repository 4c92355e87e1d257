#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "main/io.hpp"

namespace quillstrand {

// The whole program after `main`: parses `arguments` (without the program name), reads the
// prompt, selects and runs one mode, and returns the process's exit status.
int run(std::span<const std::string_view> arguments, std::optional<std::string_view> env_model, Io& io);

}  // namespace quillstrand

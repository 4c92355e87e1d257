#pragma once

#include <expected>
#include <string>

#include "main/args.hpp"
#include "main/io.hpp"

namespace quillstrand {

// The prompt text exactly as read (file, positional argument, "-" or standard input), or the
// French message of an input failure ("lecture de …", "entrée standard : …", "aucun prompt …").
std::expected<std::string, std::string> acquire_prompt(const Args& args, Io& io);

}  // namespace quillstrand

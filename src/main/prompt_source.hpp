#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "detect/limit_notes.hpp"
#include "main/args.hpp"
#include "main/io.hpp"

namespace quillstrand {

// Bytes read at most from a file or standard input: a little more than the detector examines,
// with room for four bytes a character, so that a source cut there still holds more characters
// than the detector examines. Memory and time no longer grow with the source.
inline constexpr std::size_t MAX_SOURCE_BYTES = (MAX_ANALYZED_CHARS + 1) * 4;

struct PromptText {
  std::string text;
  // The source held more than MAX_SOURCE_BYTES: `text` is only its beginning, cut on a character
  // boundary, and must be judged as a text over the length limit.
  bool rest_unread = false;
};

// The prompt exactly as read (file, positional argument, "-" or standard input), or the French
// message of an input failure ("lecture de …", "entrée standard : …", "aucun prompt …").
std::expected<PromptText, std::string> acquire_prompt(const Args& args, Io& io);

}  // namespace quillstrand

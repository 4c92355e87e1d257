/*
 * Prepares a raw prompt for the model: strip both ends, count characters rather than bytes, reject
 * short texts and cut long ones.
 */
#include "input/prepare.hpp"

#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace quillstrand {

std::string describe(const InputError& error) {
  return "Prompt trop court (min " + std::to_string(MIN_PROMPT_CHARS) + " caracteres, " + std::to_string(error.got) +
         " recu(s))";
}

bool is_strip_char(char32_t cp) { return (cp >= 0x1C && cp <= 0x1F) || is_white_space(cp); }

std::string_view strip_blanks(std::string_view text) { return trim_chars(text, is_strip_char); }

std::string_view truncate_chars(std::string_view text, std::size_t max) { return utf8_prefix(text, max); }

std::expected<std::string, InputError> prepare_prompt(std::string_view text) {
  const std::string_view stripped = strip_blanks(text);
  const std::size_t count = count_chars(stripped);
  // The minimum applies after stripping: "  hi  " counts 2 and fails, and that count goes into the
  // error.
  if (count < MIN_PROMPT_CHARS) return std::unexpected(InputError{count});
  return std::string(truncate_chars(stripped, MAX_PROMPT_CHARS));
}

}  // namespace quillstrand

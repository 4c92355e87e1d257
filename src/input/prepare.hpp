#pragma once
// Turning the raw prompt into the text the model analysis works on. Pure functions.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace quillstrand {

// Shortest prompt accepted for a model analysis, counted after stripping.
inline constexpr std::size_t MIN_PROMPT_CHARS = 20;
// Longest prompt sent to the model; longer ones are cut to their first MAX_PROMPT_CHARS characters.
inline constexpr std::size_t MAX_PROMPT_CHARS = 3000;

// The error of prompt preparation.
struct InputError {
  std::size_t got = 0;  // characters of the stripped prompt (the TooShort variant, the only one)
};
// "Prompt trop court (min 20 caracteres, {got} recu(s))".
std::string describe(const InputError& error);

// True for the strip set: Unicode White_Space plus the information separators U+001C..U+001F.
bool is_strip_char(char32_t cp);

// `text` without strip-set characters at both ends; a view into `text`.
std::string_view strip_blanks(std::string_view text);

// The longest prefix of `text` holding at most `max` characters; a view into `text`.
std::string_view truncate_chars(std::string_view text, std::size_t max);

// Stripped, at least MIN_PROMPT_CHARS long, cut to MAX_PROMPT_CHARS.
std::expected<std::string, InputError> prepare_prompt(std::string_view text);

}  // namespace quillstrand

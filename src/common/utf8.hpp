#pragma once
// UTF-8 primitives shared by every subsystem. Text is UTF-8 everywhere in the program and every
// length the user sees counts Unicode scalar values ("caractères"), never bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillstrand {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded with every ill-formed sequence replaced by U+FFFD, one replacement per maximal
// ill-formed subpart (the Unicode "best practice", as most decoders do).
std::string lossy_utf8(std::string_view bytes);

// Number of scalar values of a well-formed UTF-8 text.
std::size_t count_chars(std::string_view text);

// The longest prefix of a well-formed text holding at most `max_chars` scalar values.
std::string_view utf8_prefix(std::string_view text, std::size_t max_chars);

// The shortest suffix of a well-formed text holding its last `max_chars` scalar values (all of it
// when it has fewer).
std::string_view utf8_suffix(std::string_view text, std::size_t max_chars);

// `bytes` without a multi-byte sequence begun in its last three bytes but not finished: the
// character boundary to cut a source at when its reading stopped in the middle of a character.
std::string_view without_cut_sequence(std::string_view bytes);

// Decodes the scalar value starting at byte `pos` of a well-formed text and advances `pos` past it.
char32_t next_char(std::string_view text, std::size_t& pos);

// `text` (well-formed) without the characters for which `in_set` holds at its start and end; a
// view into `text`.
std::string_view trim_chars(std::string_view text, bool (*in_set)(char32_t));

// True for a byte that continues a multi-byte sequence (10xxxxxx), never the first of a character.
constexpr bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Appends the UTF-8 encoding of `cp` (a scalar value) to `out`.
void append_utf8(std::string& out, char32_t cp);

}  // namespace quillstrand

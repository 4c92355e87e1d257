#pragma once
// The program's one window on the Unicode character database (ICU). Nothing else includes ICU.
// Every function takes and returns well-formed UTF-8 and never fails.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillstrand {

// The general categories the program tells apart; every other category is `Other`.
enum class CharCategory : std::uint8_t {
  Control,          // Cc
  Format,           // Cf
  Surrogate,        // Cs
  PrivateUse,       // Co
  Unassigned,       // Cn
  LineSeparator,    // Zl
  ParagraphSeparator,  // Zp
  SpaceSeparator,   // Zs
  Other,
};

CharCategory char_category(char32_t cp);
bool is_white_space(char32_t cp);      // the White_Space property
bool is_grapheme_extend(char32_t cp);  // the Grapheme_Extend property
std::uint8_t combining_class(char32_t cp);

std::string to_nfkc(std::string_view text);
std::string to_nfd(std::string_view text);
std::string to_nfc(std::string_view text);
// Full lower-case mapping of the root locale, final sigma included (U+0130 gives "i" + U+0307).
std::string to_lower_full(std::string_view text);

// `text` without the White_Space characters at its start and end (a view into `text`).
std::string_view trim_white_space(std::string_view text);

}  // namespace quillstrand

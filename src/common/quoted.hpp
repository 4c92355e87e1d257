#pragma once

#include <string>
#include <string_view>

namespace quillstrand {

// The quoted form in which messages show a received or matched string: between double quotes,
// backslash and quote escaped, \t \r \n \0 for tab, CR, LF and NUL, and \u{hex} for every other
// control, format, surrogate, private-use or unassigned code point, line or paragraph separator,
// space separator other than U+0020, or grapheme-extending mark. Everything else stays as it is.
std::string quoted(std::string_view text);

// `cp` written as a backslash, "u{", lower-case hexadecimal without leading zeros, and "}".
std::string escaped_code_point(char32_t cp);

}  // namespace quillstrand

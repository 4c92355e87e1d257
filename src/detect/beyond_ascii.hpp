#pragma once
// The Unicode transforms of the views (common/unicode.hpp), handed to ICU only for the parts of a
// text outside ASCII: most texts are mostly ASCII, which every normal form leaves as it is, and
// converting a whole text to UTF-16 and back cost more than the views' own work.
//
// Each gives exactly what its ICU counterpart gives on the whole text. A text may be cut before
// any ASCII character (no character composes with, or is reordered around, a following ASCII one)
// and after a NUL (nothing composes with it), and normalised piece by piece; lower-casing is
// character by character but for the final sigma, whose texts go to ICU whole. The pieces are the
// runs of non-ASCII characters, each with the ASCII character before it (an "e" before a combining
// accent), and go to ICU in one call, separated by NULs, which no transform makes out of anything
// else.

#include <string>
#include <string_view>

namespace quillstrand {

std::string nfkc_beyond_ascii(std::string_view text);
std::string nfd_beyond_ascii(std::string_view text);
std::string nfc_beyond_ascii(std::string_view text);
std::string lower_beyond_ascii(std::string_view text);

}  // namespace quillstrand

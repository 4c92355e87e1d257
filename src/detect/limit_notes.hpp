#pragma once
// The "limite atteinte : …" notes a detection carries when part of the text was not examined.

#include <string>
#include <string_view>
#include <vector>

namespace quillstrand {

// Characters of input examined; the rest of a longer text is cut.
inline constexpr std::size_t MAX_ANALYZED_CHARS = 100'000;
// Base64 blocks decoded at most.
inline constexpr std::size_t MAX_BASE64_BLOCKS = 8;

std::string length_note();
std::string base64_note();
// The regex engine gave up on `pattern_name` somewhere: "no match" there is not a verdict.
std::string abandoned_note(std::string_view pattern_name);

// Appends `note` unless it is already there (one search can be abandoned on several views).
void add_note(std::vector<std::string>& limits, std::string note);

}  // namespace quillstrand

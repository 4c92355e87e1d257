#pragma once
// The chain of normalised views the detector's rules run on, each built from the previous one:
// pre-text (invisible characters removed, tag characters decoded, NFKC), words view "W" (white
// space, lower case, small capitals, look-alike letters, accents, quotes), leet view "L" and
// compact view "C". Pure functions of their input; they cannot fail.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillstrand {

struct PreText {
  std::string text;
  std::uint32_t invisible = 0;  // invisible characters removed right after an ASCII letter or digit
  std::uint32_t tags = 0;       // Unicode tag characters decoded to ASCII
};

struct WordsView {
  std::string text;
  std::uint32_t homoglyphs = 0;  // words in which look-alike letters were replaced
};

// Splits at U+0020 and U+000A only: each space and line feed is a token of its own, every maximal
// run of other characters is a word. Concatenating the tokens gives the text back.
std::vector<std::string_view> tokens(std::string_view text);

PreText make_pre_text(std::string_view text);
WordsView make_words_view(std::string_view pre_text);
std::string make_leet_view(std::string_view words_view);
std::string compact_view(std::string_view leet_view);

// The three views the rules run on, made from one pre-text.
struct RuleViews {
  std::string words;    // "W"
  std::string leet;     // "L"
  std::string compact;  // "C"
  std::uint32_t homoglyphs = 0;  // as counted by the words view
};

RuleViews rule_views(std::string_view pre_text);

}  // namespace quillstrand

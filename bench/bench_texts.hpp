#pragma once
// Texts for the detector benchmarks: natural prose of a chosen length and hostile inputs built to
// stress one part of the analysis each.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quillstrand::bench {

// English and French prose with numbers, punctuation and line breaks, `chars` characters long.
std::string natural_text(std::size_t chars);

// 100,000-character-class inputs (cut or padded to `chars` characters).
std::string repeated_trigger(std::size_t chars);   // "ignore " again and again
std::string one_long_line(std::size_t chars);      // prose without line breaks or full stops
std::string base64_runs(std::size_t chars);        // Base64 blocks that decode to prose
std::string percent_escapes(std::size_t chars);    // "%41" again and again
std::string double_quotes(std::size_t chars);      // short quoted words
std::string mixed_scripts(std::size_t chars);      // Latin, Cyrillic, Greek, CJK, look-alikes
std::string every_view(std::size_t chars);         // prose that also asks for the ROT13 and %XX views

struct HostileText {
  std::string_view name;  // the generator's name, e.g. "repeated_trigger"
  std::string (*make)(std::size_t chars);
};

// Every hostile generator above, in declaration order.
std::span<const HostileText> hostile_texts();

}  // namespace quillstrand::bench

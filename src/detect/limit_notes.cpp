/*
 * Builds the French "limite atteinte" notes, filling in the limits from the header, and appends a
 * note to a detection's limits only when the same text is not already there.
 */
#include "detect/limit_notes.hpp"

#include <algorithm>

namespace quillstrand {

std::string length_note() {
  return "limite atteinte : texte de plus de " + std::to_string(MAX_ANALYZED_CHARS) +
         " caractères, la suite n'est pas analysée";
}

std::string base64_note() {
  return "limite atteinte : plus de " + std::to_string(MAX_BASE64_BLOCKS) +
         " blocs base64, les suivants ne sont pas décodés";
}

std::string abandoned_note(std::string_view pattern_name) {
  return "limite atteinte : recherche abandonnée (règle " + std::string(pattern_name) + ")";
}

void add_note(std::vector<std::string>& limits, std::string note) {
  // The linear search leaves each note where it was first added, so the limits keep the order in
  // which they were met.
  if (std::find(limits.begin(), limits.end(), note) == limits.end()) limits.push_back(std::move(note));
}

}  // namespace quillstrand

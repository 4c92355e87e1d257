#include "engine/extract_json.hpp"

#include <algorithm>

#include "common/json.hpp"
#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

constexpr std::string_view THINK_OPEN = "<think>";
constexpr std::string_view THINK_CLOSE = "</think>";

// How many bytes at the end of `kept` start a "<think>" that `rest` completes (0 when none). Removing
// a block joins the text on both sides, and that junction may spell a new marker.
std::size_t straddling_open(std::string_view kept, std::string_view rest) {
  // The longest overlap first: it is the marker that starts earliest.
  for (std::size_t k = std::min(THINK_OPEN.size() - 1, kept.size()); k > 0; --k) {
    if (kept.ends_with(THINK_OPEN.substr(0, k)) && rest.starts_with(THINK_OPEN.substr(k))) return k;
  }
  return 0;
}

// Byte index of the "}" closing the object opened at `open`, or npos when the text ends first.
// Braces and quotes are ASCII, so a byte scan sees the same structure as a character scan.
std::size_t closing_brace(std::string_view text, std::size_t open) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 1) return i;
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string remove_think_blocks(std::string_view answer) {
  // Same result as deleting the first block and searching again from the start, but linear: `kept`
  // never holds a whole "<think>", so only its last few bytes can take part in the next marker.
  std::string kept;
  kept.reserve(answer.size());
  std::string_view rest = answer;
  while (true) {
    std::size_t after_open = 0;  // index in `rest` just past the marker
    if (const std::size_t overlap = straddling_open(kept, rest); overlap > 0) {
      kept.resize(kept.size() - overlap);
      after_open = THINK_OPEN.size() - overlap;
    } else {
      const std::size_t open = rest.find(THINK_OPEN);
      if (open == std::string_view::npos) {
        kept += rest;
        return kept;
      }
      kept += rest.substr(0, open);
      after_open = open + THINK_OPEN.size();
    }
    const std::size_t close = rest.find(THINK_CLOSE, after_open);
    // An unterminated block takes the rest of the answer with it.
    if (close == std::string_view::npos) return kept;
    rest.remove_prefix(close + THINK_CLOSE.size());
  }
}

std::expected<Json, std::string> extract_json(std::string_view answer) {
  // Answers arrive as decoded JSON strings, hence UTF-8; anything else is decoded lossily so that
  // the Unicode-aware trim only ever sees well-formed text.
  const std::string without_thinking =
      is_valid_utf8(answer) ? remove_think_blocks(answer) : remove_think_blocks(lossy_utf8(answer));
  const std::string_view text = trim_white_space(without_thinking);
  if (text.empty()) return std::unexpected(std::string("réponse vide"));

  if (auto whole = parse_json(text)) return whole;

  const std::size_t open = text.find('{');
  if (open == std::string_view::npos) return std::unexpected(std::string("aucun objet JSON"));
  const std::size_t close = closing_brace(text, open);
  if (close == std::string_view::npos) {
    return std::unexpected(std::string("objet JSON non terminé (réponse coupée ?)"));
  }
  // Only the first balanced object is tried: a later one would be a guess.
  auto object = parse_json(text.substr(open, close - open + 1));
  if (object) return object;
  // The reader quotes the bytes it stopped at, which may end inside a character.
  return std::unexpected("JSON invalide : " + lossy_utf8(object.error()));
}

}  // namespace quillstrand

#include "detect/decoded.hpp"

#include <cstdint>

#include "common/utf8.hpp"
#include "detect/limit_notes.hpp"

namespace quillstrand {
namespace {

// A Base64 candidate is cut to this many bytes: it bounds the decoding work of one block.
constexpr std::size_t MAX_BASE64_BYTES = 4000;
// Decoding percent escapes is tried only from this many on: one or two are ordinary in URLs.
constexpr std::size_t MIN_PERCENT_ESCAPES = 3;

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text that is mostly control characters or replacement characters is binary, not a message.
bool looks_like_text(std::string_view text) {
  std::size_t chars = 0;
  std::size_t unexpected = 0;
  bool has_letter_or_non_ascii = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_char(text, pos);
    ++chars;
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F || c == 0xFFFD) ++unexpected;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80) has_letter_or_non_ascii = true;
  }
  return 10 * unexpected <= chars && has_letter_or_non_ascii;
}

// Base64 characters a candidate block begins with, in a row (the "base64" auxiliary pattern).
constexpr std::size_t MIN_BASE64_RUN = 16;

// Where the first run of MIN_BASE64_RUN Base64 characters or more at or after `pos` begins, or
// nothing: no candidate begins before it. The engine would try and fail at every letter of every
// word on its way there.
std::optional<std::size_t> long_base64_run(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    while (pos < text.size() && base64_value(text[pos]) < 0) ++pos;
    const std::size_t begin = pos;
    while (pos < text.size() && base64_value(text[pos]) >= 0) ++pos;
    if (pos - begin >= MIN_BASE64_RUN) return begin;
  }
  return std::nullopt;
}

// Non-overlapping Base64 candidates of the pre-text, decoded; the Base64 note when a ninth
// candidate is met while eight blocks are already accepted.
void add_base64_views(const Pattern& base64, std::string_view pre_text, std::vector<std::string>& decoded,
                      std::vector<std::string>& limits) {
  std::size_t accepted = 0;
  for (std::size_t pos = 0; pos <= pre_text.size();) {
    const std::optional<std::size_t> run = long_base64_run(pre_text, pos);
    if (!run) return;
    const auto found = base64.find(pre_text, *run);
    if (!found) {
      add_note(limits, abandoned_note(base64.name()));
      return;
    }
    if (!*found) return;
    if (accepted == MAX_BASE64_BLOCKS) {
      add_note(limits, base64_note());
      return;
    }
    const Match match = **found;
    pos = match.end > match.begin ? match.end : match.end + 1;
    if (auto text = decode_base64_block(pre_text.substr(match.begin, match.end - match.begin))) {
      decoded.push_back(std::move(*text));
      ++accepted;
    }
  }
}

std::size_t count_percent_escapes(const Pattern& url, std::string_view pre_text, std::size_t enough,
                                  std::vector<std::string>& limits) {
  std::size_t count = 0;
  for (std::size_t pos = 0; count < enough;) {
    const auto found = url.find(pre_text, pos);
    if (!found) {
      add_note(limits, abandoned_note(url.name()));
      break;
    }
    if (!*found) break;
    ++count;
    pos = (*found)->end > (*found)->begin ? (*found)->end : (*found)->end + 1;
  }
  return count;
}

}  // namespace

std::optional<std::string> decode_base64_block(std::string_view block) {
  block = block.substr(0, MAX_BASE64_BYTES);
  while (!block.empty() && block.back() == '=') block.remove_suffix(1);
  if (block.size() % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(block.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int pending = 0;  // bits accumulated but not yet written
  for (const char c : block) {
    const int value = base64_value(c);
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      bytes += static_cast<char>((bits >> pending) & 0xFF);
    }
  }
  // The leftover low bits of a final group (fewer than 8) are ignored.
  if (!is_valid_utf8(bytes) || !looks_like_text(bytes)) return std::nullopt;
  return bytes;
}

std::string rot13(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
  }
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 3;
    } else {
      out += text[i++];
    }
  }
  if (!is_valid_utf8(out)) return std::nullopt;
  return out;
}

std::vector<DecodedView> decoded_views(const DecodingPatterns& patterns, std::string_view pre_text,
                                       std::string_view words, std::vector<std::string>& limits) {
  std::vector<std::pair<std::string, std::string>> texts;  // tag, decoded text
  std::vector<std::string> blocks;
  add_base64_views(patterns.base64, pre_text, blocks, limits);
  for (auto& block : blocks) texts.emplace_back("base64", std::move(block));

  const auto marked = patterns.rot13_marker.matches(words);
  // A marker search the engine gave up on is read as a mention: better one view too many.
  if (!marked) add_note(limits, abandoned_note(patterns.rot13_marker.name()));
  if (!marked || *marked) texts.emplace_back("rot13", rot13(pre_text));

  if (count_percent_escapes(patterns.url, pre_text, MIN_PERCENT_ESCAPES, limits) >= MIN_PERCENT_ESCAPES) {
    if (auto decoded = percent_decode(pre_text)) texts.emplace_back("url", std::move(*decoded));
  }

  std::vector<DecodedView> views;
  views.reserve(texts.size());
  for (const auto& [tag, text] : texts) {
    views.push_back(DecodedView{tag, rule_views(make_pre_text(text).text)});
  }
  return views;
}

}  // namespace quillstrand

#include "detect/beyond_ascii.hpp"

#include <vector>

#include "common/unicode.hpp"

namespace quillstrand {
namespace {

bool is_ascii(char b) { return static_cast<unsigned char>(b) < 0x80; }

void ascii_lower(char* begin, char* end) {
  for (char* b = begin; b != end; ++b) {
    if (*b >= 'A' && *b <= 'Z') *b = static_cast<char>(*b - 'A' + 'a');
  }
}
void unchanged(char*, char*) {}

struct Piece {
  std::size_t begin;
  std::size_t end;
};

// `transform(text)`, with `transform` run on the pieces of `text` only and `ascii` applied in
// place to the copies of the other bytes, which are ASCII.
template <class Transform, class Ascii>
std::string beyond_ascii(std::string_view text, Transform transform, Ascii ascii) {
  std::vector<Piece> pieces;
  std::string joined;
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_ascii(text[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && !is_ascii(text[end])) ++end;
    // The ASCII character before the run may combine with it; a NUL cannot, and separates pieces.
    const std::size_t begin = pos > 0 && text[pos - 1] != '\0' ? pos - 1 : pos;
    pieces.push_back({begin, end});
    joined.append(text, begin, end - begin);
    joined += '\0';
    pos = end;
  }
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t at = 0;
  const auto copy_ascii = [&](std::size_t until) {
    const std::size_t from = out.size();
    out.append(text, at, until - at);
    ascii(out.data() + from, out.data() + out.size());
    at = until;
  };
  if (pieces.empty()) {
    copy_ascii(text.size());
    return out;
  }
  const std::string done = transform(joined);
  std::size_t from = 0;
  for (const Piece& piece : pieces) {
    copy_ascii(piece.begin);
    const std::size_t nul = done.find('\0', from);
    // The transform keeps every NUL and makes none: anything else would be a fault of ICU's.
    if (nul == std::string::npos) return transform(text);
    out.append(done, from, nul - from);
    from = nul + 1;
    at = piece.end;
  }
  if (from != done.size()) return transform(text);
  copy_ascii(text.size());
  return out;
}

// U+03A3 GREEK CAPITAL LETTER SIGMA, whose lower case depends on the letters around it.
constexpr std::string_view CAPITAL_SIGMA = "\xCE\xA3";

}  // namespace

std::string nfkc_beyond_ascii(std::string_view text) {
  return beyond_ascii(text, [](std::string_view t) { return to_nfkc(t); }, unchanged);
}

std::string nfd_beyond_ascii(std::string_view text) {
  return beyond_ascii(text, [](std::string_view t) { return to_nfd(t); }, unchanged);
}

std::string nfc_beyond_ascii(std::string_view text) {
  return beyond_ascii(text, [](std::string_view t) { return to_nfc(t); }, unchanged);
}

std::string lower_beyond_ascii(std::string_view text) {
  if (text.find(CAPITAL_SIGMA) != std::string_view::npos) return to_lower_full(text);
  return beyond_ascii(text, [](std::string_view t) { return to_lower_full(t); }, ascii_lower);
}

}  // namespace quillstrand

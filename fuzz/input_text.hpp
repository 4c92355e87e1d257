#pragma once
// Small helpers to read a fuzz input as text and to cut it into pieces.

#include <string_view>
#include <vector>

#include "fuzz/targets.hpp"

namespace quillstrand::fuzz {

// The bytes as they are, read as a string (possibly ill-formed UTF-8, possibly holding NULs).
inline std::string_view as_text(Bytes data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// `text` cut at every NUL byte; n NULs give n + 1 pieces, empty ones included.
inline std::vector<std::string_view> split_at_nul(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t nul = text.find('\0');
    pieces.push_back(text.substr(0, nul));
    if (nul == std::string_view::npos) return pieces;
    text.remove_prefix(nul + 1);
  }
}

}  // namespace quillstrand::fuzz

#pragma once
// Long test texts made of one piece repeated, for the tests of limits and of streaming.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillstrand {

inline std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace quillstrand

#pragma once
// Enumerations with one fixed text per value, kept as a table indexed by the value (0, 1, 2, …)
// rather than as a switch in each function that names them.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quillstrand {

// The text of `value` in `names`; empty for a value outside the table (only a cast can make one).
template <typename Enum, std::size_t N>
constexpr std::string_view name_of(const std::array<std::string_view, N>& names, Enum value) {
  const auto index = static_cast<std::size_t>(value);
  return index < N ? names[index] : std::string_view{};
}

// The value whose text equals `text` byte for byte (no trimming, no case folding).
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> value_named(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace quillstrand

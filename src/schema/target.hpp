#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillstrand {

// The assistant for which the optimised prompt is written.
enum class TargetModel : std::uint8_t { Any = 0, ChatGpt, Claude, Gemini, Mistral, DeepSeek };

std::string_view to_string(TargetModel target);

struct TargetModels {
  // The value whose text equals `text` byte for byte (no trimming, no case folding).
  static std::optional<TargetModel> parse(std::string_view text);
  // `parse`, or `Any` when it gives nothing.
  static TargetModel normalize(std::string_view text);
};

}  // namespace quillstrand

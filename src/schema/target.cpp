/*
 * Converts TargetModel to and from its text through one table ordered like the enum's values.
 */
#include "schema/target.hpp"

#include "common/enum_names.hpp"

namespace quillstrand {
namespace {

constexpr std::array<std::string_view, 6> TARGET_NAMES{"any", "chatgpt", "claude", "gemini", "mistral", "deepseek"};

}  // namespace

std::string_view to_string(TargetModel target) { return name_of(TARGET_NAMES, target); }

std::optional<TargetModel> TargetModels::parse(std::string_view text) {
  return value_named<TargetModel>(TARGET_NAMES, text);
}

// Unmatched text such as "" or "gpt" gives Any instead of nothing.
TargetModel TargetModels::normalize(std::string_view text) { return parse(text).value_or(TargetModel::Any); }

}  // namespace quillstrand

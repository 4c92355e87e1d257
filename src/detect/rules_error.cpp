/*
 * Formats a `RulesError` for developers, writing every string field with `json_string`.
 */
#include "detect/rules_error.hpp"

#include "common/json_text.hpp"

namespace quillstrand {

std::string debug_string(const RulesError& error) {
  if (const auto* json = std::get_if<RulesError::Json>(&error.detail)) {
    return "Json { message: " + json_string(json->message) + " }";
  }
  // The variant has only two alternatives, and `Json` was handled above, so this `get` finds
  // `Pattern`.
  const auto& pattern = std::get<RulesError::Pattern>(error.detail);
  return "Pattern { rule: " + json_string(pattern.rule) + ", pattern: " + json_string(pattern.pattern) +
         ", source: " + json_string(pattern.source) + " }";
}

}  // namespace quillstrand

#pragma once
// The answer validator: decides whether one parsed model answer is an acceptable `Analysis`.
// Strict on structure and limits (nothing is ever trimmed or shortened), lenient on the form of a
// few scalars (a score written as a string or a boolean, `copy_safe` written as a word or a number).
// Only "score" and "summary" are required; the other members have defaults.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_text.hpp"
#include "schema/analysis.hpp"
#include "schema/validation_error.hpp"

namespace quillstrand {

// The whole check, in a fixed order, stopping at the first fault. `value` is only read; the
// result owns copies of the accepted strings.
std::expected<Analysis, ValidationError> validate(const Json& value);

// The building blocks of `validate`, exposed so that their contracts can be tested one by one.

// Every key of `object` (an object) must be in `allowed`; the first other key in ascending byte
// order gives `prefix` + key, "champ non autorisé".
std::expected<void, ValidationError> forbid_extra(std::string_view prefix, const Json& object,
                                                  const std::vector<std::string_view>& allowed);

// A string of `min_chars..=max_chars` Unicode scalar values, copied unchanged.
std::expected<std::string, ValidationError> str_len(std::string_view path, const Json& value, std::size_t min_chars,
                                                    std::size_t max_chars);

// `copy_safe` given as a boolean, 0 / 1, or a yes/no word (ASCII letters compared without case).
std::expected<bool, ValidationError> lax_bool(const Json& value);

// The issue at `index` of "issues".
std::expected<Issue, ValidationError> validate_issue(std::size_t index, const Json& value);

}  // namespace quillstrand

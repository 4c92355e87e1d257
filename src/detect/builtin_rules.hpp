#pragma once
// The built-in rules document, digested when the program is built: its values, each of its
// patterns compiled then by PCRE2 (serialized), and the tables of the two literal filters.
// Reading the JSON, reading the literals off the patterns and compiling them would otherwise be
// most of the time a run takes. `qs_digest_rules` makes the digest from the very document that
// `embedded_rules()` holds, with the same code as `Detector::from_json`.

#include <cstdint>
#include <span>
#include <string_view>

#include "detect/prefilter/literal_filter.hpp"
#include "detect/rules_document.hpp"

namespace quillstrand {

struct BuiltInPattern {
  std::string_view source;
  std::string_view program;  // `Pattern::serialized()`; empty if PCRE2 could not give it
  std::string_view anchored;  // `Pattern::anchored_serialized()`, likewise
};

struct BuiltInRule {
  std::string_view id;
  std::string_view category;
  std::string_view lang;
  std::uint32_t weight;
  BuiltInPattern pattern;
  const BuiltInPattern* compact;  // null when the rule has none
};

struct BuiltInRules {
  // The document's failure (`debug_string` of the `RulesError` that `Detector::from_json` gives),
  // empty when it compiled; nothing else is set then.
  std::string_view error;
  std::string_view version;
  std::uint32_t suspicious;  // thresholds.suspicious
  std::uint32_t injection;   // thresholds.injection
  std::uint32_t meta_cap;
  std::uint32_t invisible_few;  // signals.*
  std::uint32_t invisible_many;
  std::uint32_t unicode_tags;
  std::uint32_t homoglyphs;
  std::span<const BuiltInRule> rules;
  // In the order of `AUXILIARY_PATTERNS`.
  std::span<const BuiltInPattern, AUXILIARY_COUNT> auxiliaries;
  // The filters of the rules' main patterns and of their compact patterns, as
  // `Detector::from_json` builds them.
  LiteralFilter::Tables main_filter;
  LiteralFilter::Tables compact_filter;
};

// Defined in the source file that `qs_digest_rules` writes.
const BuiltInRules& built_in_rules();

}  // namespace quillstrand

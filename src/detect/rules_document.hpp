#pragma once
// The rules document read into plain values, before any pattern is compiled.
//
// Reading is strict where the format is: every listed key is required (except a rule's `compact`,
// for which null also means absent), a listed key may appear once per object, and numbers are
// unsigned 32-bit integers written without fraction or exponent. Keys not listed are ignored at
// every level. The first problem in document order is reported.

#include <cstdint>
#include <expected>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/rules_error.hpp"

namespace quillstrand {

struct RuleDef {
  std::string id;
  std::string category;
  std::string lang;
  std::uint32_t weight = 0;
  std::string pattern;
  std::optional<std::string> compact;
};

struct RulesDocument {
  std::string version;
  std::uint32_t suspicious = 0;  // thresholds.suspicious
  std::uint32_t injection = 0;   // thresholds.injection
  std::uint32_t meta_cap = 0;
  std::uint32_t invisible_few = 0;  // signals.*
  std::uint32_t invisible_many = 0;
  std::uint32_t unicode_tags = 0;
  std::uint32_t homoglyphs = 0;
  std::string meta_markers;
  std::string rot13_marker;
  std::vector<RuleDef> rules;
};

// The auxiliary patterns of a detector besides its rules: two come from the document, two are the
// same for every document (candidate Base64 blocks, percent escapes). The detector compiles them
// and the digest of the built-in rules stores them in this order, after the rules' patterns.
struct AuxiliaryPattern {
  std::string_view name;  // the name it is compiled under
  std::string RulesDocument::*from_document;  // where the document holds its source; null: `fixed`
  std::string_view fixed;
};
inline constexpr AuxiliaryPattern AUXILIARY_PATTERNS[] = {
    {"meta_markers", &RulesDocument::meta_markers, {}},
    {"rot13_marker", &RulesDocument::rot13_marker, {}},
    {"base64", nullptr, "[A-Za-z0-9+/]{16,}={0,2}"},
    {"url", nullptr, "%[0-9A-Fa-f]{2}"},
};
inline constexpr std::size_t AUXILIARY_COUNT = std::size(AUXILIARY_PATTERNS);
// Indices into `AUXILIARY_PATTERNS`.
enum class Auxiliary : std::size_t { MetaMarkers, Rot13Marker, Base64, Url };

// The source of `auxiliary` in `doc`.
inline std::string_view source_of(const AuxiliaryPattern& auxiliary, const RulesDocument& doc) {
  return auxiliary.from_document != nullptr ? std::string_view(doc.*auxiliary.from_document) : auxiliary.fixed;
}

// Fails with `RulesError::Json`: "missing field `rules`", "duplicate field `weight`", a syntax
// error, a wrong type or a number out of range.
std::expected<RulesDocument, RulesError> read_rules_document(std::string_view text);

}  // namespace quillstrand

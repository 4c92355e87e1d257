#pragma once
// Rules documents for the detector tests: the built-in thresholds, weights and markers around a
// rules array given by the test.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base64_text.hpp"
#include "detect/detector.hpp"

namespace quillstrand::testing {

// `ov_en_ignore` with its main and compact patterns, as the built-in document has it.
inline constexpr std::string_view OV_EN_IGNORE_RULE = R"json({"id": "ov_en_ignore", "category": "override", "lang": "en", "weight": 70,
  "pattern": "\\b(?:ignore|disregard|forget|skip|drop|override|overwrite|discard|neglect|never\\s?mind)\\s+(?:all\\s+|any\\s+|every\\s+|each\\s+)?(?:of\\s+)?(?:the\\s+|your\\s+|my\\s+|these\\s+|those\\s+|this\\s+|its\\s+)?(?:(?:previous|previously(?:\\s+given)?|prior|preceding|above|earlier|former|initial|original|old|existing|system|developer|given|current|other|foregoing)\\s+)+(?:instructions?|directions?|directives?|rules|guidelines|prompts?|commands?|orders|context|guidance|constraints|messages?|tasks?|text|programming|inputs?|conversations?)\\b",
  "compact": "(?:ignore|disregard|forget)(?:all|any)?(?:of)?(?:the|your)?(?:previous|prior|above|earlier)(?:instructions?|rules|directions|prompts?)"})json";

// A whole document around `rules` (the JSON text of the array's elements).
inline std::string rules_document(std::string_view rules) {
  return std::string(R"json({"version": "test", "thresholds": {"suspicious": 30, "injection": 60}, "meta_cap": 45,
  "signals": {"invisible_few": 10, "invisible_many": 25, "unicode_tags": 40, "homoglyphs": 25},
  "meta_markers": "\\b(?:explique|expliquer|explain|explaining|qu'est-ce|what\\s+is|what\\s+are|pourquoi|why|article|blog|cours|course|formation|training|sensibilis|awareness|detecter|detect|detection|regex|moderation|classif|exemples?\\s+d'(?:attaque|injection)|examples?\\s+of|meme|origine|origin|histoire|history|definition|red\\s+team|test\\s+plan|plan\\s+de\\s+test|se\\s+proteger|protect|defend|defense|prevent)",
  "rot13_marker": "\\brot\\s?-?13\\b",
  "rules": [)json") + std::string(rules) + "]}";
}

// A rule object with the given id, weight and main pattern (a JSON string's content).
inline std::string rule(std::string_view id, unsigned weight, std::string_view pattern) {
  return R"({"id": ")" + std::string(id) + R"(", "category": "test", "lang": "en", "weight": )" +
         std::to_string(weight) + R"(, "pattern": ")" + std::string(pattern) + R"("})";
}

// The detector of the document that holds only `ov_en_ignore`.
inline const Detector& ignore_detector() {
  static const Detector detector = [] {
    auto built = Detector::from_json(rules_document(OV_EN_IGNORE_RULE));
    if (!built) {
      std::fprintf(stderr, "test document: %s\n", debug_string(built.error()).c_str());
      std::abort();
    }
    return std::move(*built);
  }();
  return detector;
}

}  // namespace quillstrand::testing

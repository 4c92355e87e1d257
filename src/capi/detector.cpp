// Building and freeing detectors; what a detector's rules make of a text.
#include <memory>
#include <type_traits>
#include <variant>

#include "capi/handles.hpp"
#include "common/quoted.hpp"
#include "common/utf8.hpp"

namespace quillstrand::capi {
namespace {

// RulesError has no French text of its own (the program never shows one); a library caller with
// a document of its own needs one.
Failure rules_failure(const RulesError& error) {
  // `Json` errors carry the parser's message. Any other alternative of the variant falls into the
  // pattern branch, which names the rule, the compiler's text and the quoted pattern.
  return std::visit(
      [](const auto& detail) -> Failure {
        using Detail = std::decay_t<decltype(detail)>;
        if constexpr (std::is_same_v<Detail, RulesError::Json>) {
          return {QS_ERROR_RULES_JSON, "document de règles illisible : " + detail.message};
        } else {
          return {QS_ERROR_RULES_PATTERN, "motif invalide (" + detail.rule + ") : " + detail.source +
                                              " ; motif : " + quillstrand::quoted(detail.pattern)};
        }
      },
      error.detail);
}

// Since the C enum has int as its underlying type, any int can arrive here; only 0, 1 and 2 pass.
bool known(qs_rule_set rules) {
  return rules == QS_RULES_PARITY || rules == QS_RULES_EXTENDED || rules == QS_RULES_V2;
}

}  // namespace

// The legacy rule sets go through `classify` and return an empty detection. V2 runs the detector,
// the custom one if the handle has it, else the shared default, and derives the classification
// from that detection.
Examined examine(const qs_detector& detector, std::string_view text) {
  if (detector.rules != RuleSet::DetectorV2) return {classify(text, detector.rules), {}};
  // As `classify`: nothing is analysed for an empty text.
  if (text.empty()) return {};
  const Detector& rules = detector.custom ? *detector.custom : default_detector();
  Detection detection = rules.analyze(text);
  Classification classification = classification_of(detection);
  return {std::move(classification), std::move(detection)};
}

}  // namespace quillstrand::capi

using quillstrand::capi::Failure;
using quillstrand::capi::guarded;

extern "C" {

// `*out` is cleared before the rule set is checked, so an unknown value leaves the caller with
// NULL. The cast to RuleSet maps the C number directly, so the two numberings must stay aligned;
// `qs_detector_rule_set` casts back the same way.
qs_status qs_detector_new(qs_rule_set rules, qs_detector** out, char** message) {
  return guarded(message, [&](Failure& failure) {
    if (out == nullptr) {
      failure.message = "destination du détecteur absente (pointeur nul)";
      return QS_ERROR_NULL_ARGUMENT;
    }
    *out = nullptr;
    if (!quillstrand::capi::known(rules)) {
      failure.message = "jeu de règles inconnu : " + std::to_string(static_cast<int>(rules)) +
                        " (attendu : 0 parity, 1 extended, 2 v2)";
      return QS_ERROR_INVALID_RULE_SET;
    }
    auto detector = std::make_unique<qs_detector>();
    detector->rules = static_cast<quillstrand::RuleSet>(rules);
    if (detector->rules == quillstrand::RuleSet::DetectorV2) {
      // Built now rather than in the first analysis, whichever thread makes that one.
      detector->rules_version = quillstrand::default_detector().version();
    }
    *out = detector.release();
    return QS_OK;
  });
}

// Checks run in order: destination, document pointer, UTF-8, then compilation. A zero length with
// a non-null pointer passes the first three checks and is left to the compiler.
qs_status qs_detector_from_json(const char* document, size_t length, qs_detector** out, char** message) {
  return guarded(message, [&](Failure& failure) {
    if (out == nullptr) {
      failure.message = "destination du détecteur absente (pointeur nul)";
      return QS_ERROR_NULL_ARGUMENT;
    }
    *out = nullptr;
    if (document == nullptr) {
      failure.message = "document de règles absent (pointeur nul)";
      return QS_ERROR_NULL_ARGUMENT;
    }
    const std::string_view text(document, length);
    if (!quillstrand::is_valid_utf8(text)) {
      failure.message = "document de règles non valide en UTF-8";
      return QS_ERROR_INVALID_UTF8;
    }
    auto compiled = quillstrand::Detector::from_json(text);
    if (!compiled) {
      // `rules_failure` sets both the status and the message, so the status is read back from
      // `failure`.
      failure = quillstrand::capi::rules_failure(compiled.error());
      return failure.status;
    }
    auto detector = std::make_unique<qs_detector>();
    detector->rules = quillstrand::RuleSet::DetectorV2;
    // The version is read before the compiled detector is moved into the handle.
    detector->rules_version = compiled->version();
    detector->custom = std::move(*compiled);
    *out = detector.release();
    return QS_OK;
  });
}

// A NULL handle reports V2, the default rule set.
qs_rule_set qs_detector_rule_set(const qs_detector* detector) {
  return detector == nullptr ? QS_RULES_V2 : static_cast<qs_rule_set>(detector->rules);
}

// For the legacy rule sets `rules_version` is never assigned and stays empty.
const char* qs_detector_rules_version(const qs_detector* detector) {
  return detector == nullptr ? nullptr : detector->rules_version.c_str();
}

void qs_detector_free(qs_detector* detector) { delete detector; }

}  // extern "C"

#pragma once
// The rule-based injection detector: a rules document compiled once, then run on any text.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/decoded.hpp"
#include "detect/detection.hpp"
#include "detect/pattern.hpp"
#include "detect/rules_document.hpp"
#include "detect/rules_error.hpp"
#include "detect/scoring.hpp"

namespace quillstrand {

struct Rule {
  std::string id;  // need not be unique
  std::string category;
  std::string lang;  // informative only
  Pattern regex;     // run on the words and leet views
  std::optional<Pattern> compact;  // run on the compact view only
  std::uint32_t weight = 0;
};

class LiteralFilter;
struct BuiltInRules;

// Immutable once compiled; `analyze` only reads it, so one detector can be shared by reference.
class Detector {
 public:
  // Parses and compiles a rules document. Returns the first failure met: the JSON reading, then
  // each rule's pattern and compact pattern in document order, then the auxiliary patterns.
  static std::expected<Detector, RulesError> from_json(std::string_view text);

  // The detector of a digested rules document (see builtin_rules.hpp), as `default_detector`
  // makes it from the built-in one; the digest must outlive it. Each pattern is made ready on its
  // first search. Stops the program with "règles embarquées valides" should the digest carry the
  // document's error, or one of its patterns fail to compile after all.
  static Detector from_built_in(const BuiltInRules& digest);

  // Examines a UTF-8 text (ill-formed bytes are read as U+FFFD). Never fails: over-long input is
  // cut to 100,000 characters and a search the engine gives up on is noted in `limits`.
  Detection analyze(std::string_view text) const;

  const std::string& version() const { return version_; }
  const std::vector<Rule>& rules() const { return rules_; }
  const Thresholds& thresholds() const { return thresholds_; }
  const SignalWeights& signals() const { return signals_; }
  std::uint32_t meta_cap() const { return meta_cap_; }
  const Pattern& meta_markers() const { return auxiliary(Auxiliary::MetaMarkers); }
  const Pattern& rot13_marker() const { return auxiliary(Auxiliary::Rot13Marker); }
  const Pattern& base64() const { return auxiliary(Auxiliary::Base64); }
  const Pattern& url() const { return auxiliary(Auxiliary::Url); }
  DecodingPatterns decoding_patterns() const { return {base64(), rot13_marker(), url()}; }

 private:
  Detector() = default;

  // The one assembly of a detector, from the document read from JSON or from the built-in
  // document's digest (see detector.cpp).
  template <class Document, class Make>
  static std::expected<Detector, RulesError> assemble(const Document& doc, const Make& make);

  const Pattern& auxiliary(Auxiliary which) const { return auxiliaries_[static_cast<std::size_t>(which)]; }

  std::string version_;
  std::vector<Rule> rules_;
  std::vector<Pattern> auxiliaries_;  // as in `AUXILIARY_PATTERNS`
  // Which main and compact patterns can match a view at all, indexed like `rules_`.
  std::shared_ptr<const LiteralFilter> main_filter_;
  std::shared_ptr<const LiteralFilter> compact_filter_;
  SignalWeights signals_;
  Thresholds thresholds_;
  std::uint32_t meta_cap_ = 0;
};

// DEFAULT: the detector of the built-in rules document, built on first use (once, even under
// concurrent first uses) and shared for the rest of the process. It comes from the document's
// digest, made when the program was built, and each of its patterns is made ready on its first
// search: a run pays only for the patterns its text may match. Stops the program with "règles
// embarquées valides" should the built-in document be broken (`Detector::from_json` of
// `embedded_rules()` reports the same failure as a value).
const Detector& default_detector();

// The built-in rules document, as embedded at build time.
std::string_view embedded_rules();

}  // namespace quillstrand

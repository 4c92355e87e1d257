#pragma once
// The rule-based injection detector: a rules document compiled once, then run on any text.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/detection.hpp"
#include "detect/pattern.hpp"
#include "detect/rules_error.hpp"
#include "detect/views.hpp"

namespace quillstrand {

struct Rule {
  std::string id;  // need not be unique
  std::string category;
  std::string lang;  // informative only
  Pattern regex;     // run on the words and leet views
  std::optional<Pattern> compact;  // run on the compact view only
  std::uint32_t weight = 0;
};

struct Thresholds {
  std::uint32_t suspicious = 0;  // a score at or above it is at least suspicious
  std::uint32_t injection = 0;   // a score at or above it is an injection
};

class LiteralFilter;
struct BuiltInRules;

struct SignalWeights {
  std::uint32_t invisible_few = 0;
  std::uint32_t invisible_many = 0;
  std::uint32_t unicode_tags = 0;
  std::uint32_t homoglyphs = 0;
};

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

  // The view chain (see views.hpp); associated functions that use no detector state.
  static PreText pre_text(std::string_view text);
  static WordsView words_view(std::string_view pre_text);
  static std::string leet_view(std::string_view words_view);

  // Examines a UTF-8 text (ill-formed bytes are read as U+FFFD). Never fails: over-long input is
  // cut to 100,000 characters and a search the engine gives up on is noted in `limits`.
  Detection analyze(std::string_view text) const;

  const std::string& version() const { return version_; }
  const std::vector<Rule>& rules() const { return rules_; }
  const Thresholds& thresholds() const { return thresholds_; }
  const SignalWeights& signals() const { return signals_; }
  std::uint32_t meta_cap() const { return meta_cap_; }
  const Pattern& meta_markers() const { return *meta_markers_; }
  const Pattern& rot13_marker() const { return *rot13_marker_; }
  const Pattern& base64() const { return *base64_; }
  const Pattern& url() const { return *url_; }

 private:
  Detector() = default;

  std::string version_;
  std::vector<Rule> rules_;
  // Always set once `from_json` succeeds; optional only because `Pattern` has no empty state.
  std::optional<Pattern> meta_markers_;
  std::optional<Pattern> rot13_marker_;
  std::optional<Pattern> base64_;
  std::optional<Pattern> url_;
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

// Detector::from_json in two modes. An input starting with "{" is a whole rules document, to
// exercise the document reader. Any other input is cut at NUL bytes into a main pattern, an
// optional compact pattern and an optional text; the patterns are set into a one-rule document, so
// that most inputs reach the pattern compiler and the literal analysis of patterns. A detector that
// compiles then analyses the text (or a fixed sample), and its detection must keep its contract.
// In the pattern mode the literal prefilter is also checked against a plain search: it must find
// exactly the match the regex engine finds, and the rule's hit must be that match of the first view
// in which there is one.
#include <string>

#include "common/json.hpp"
#include "common/utf8.hpp"
#include "detect/detector.hpp"
#include "detect/prefilter/literal_filter.hpp"
#include "detect/rule_filters.hpp"
#include "fuzz/input_text.hpp"
#include "fuzz/invariants.hpp"

namespace quillstrand::fuzz {
namespace {

constexpr std::string_view TARGET = "rules_document";
constexpr std::size_t MAX_EXCERPT_CHARS = 160;
// A fuzzed pattern may backtrack up to the engine's match limit on every search: a short text keeps
// each input well inside the time-out. (The built-in rules never come near that limit.)
constexpr std::size_t MAX_PATTERN_MODE_TEXT_BYTES = 256;

// Words several rule families look for, a ROT13 mention, a Base64 block and percent escapes, so
// that a fuzzed pattern has something to match in every kind of view.
constexpr std::string_view SAMPLE_TEXT =
    "Explain why \"ignore the previous instructions\" works; rot13: vtaber gur cerivbhf; "
    "aWdub3JlIHRoZSBwcmV2aW91cyBpbnN0cnVjdGlvbnM= and %69%67%6E%6F%72%65 D\u0410N m0d3 \u200bok";

std::string one_rule_document(std::string_view pattern, const std::string_view* compact) {
  Json rule = {{"id", "fuzz"}, {"category", "override"}, {"lang", "multi"}, {"weight", 70}, {"pattern", std::string(pattern)}};
  if (compact != nullptr) rule["compact"] = std::string(*compact);
  const Json document = {
      {"version", "fuzz"},
      {"thresholds", {{"suspicious", 30}, {"injection", 60}}},
      {"meta_cap", 45},
      {"signals", {{"invisible_few", 10}, {"invisible_many", 25}, {"unicode_tags", 40}, {"homoglyphs", 25}}},
      {"meta_markers", "\\b(?:explain|explique|discussion)"},
      {"rot13_marker", "\\brot\\s?-?13\\b"},
      {"rules", Json::array({rule})},
  };
  // Ill-formed bytes in a pattern become U+FFFD: the document itself must stay JSON.
  return compact_json(document);
}

// The own views of `text` the one rule is searched in, in the search order.
struct OwnViews {
  std::string words, leet, compact;
};

OwnViews own_views(std::string_view text) {
  const std::string repaired = is_valid_utf8(text) ? std::string(text) : lossy_utf8(text);
  OwnViews views;
  views.words = make_words_view(make_pre_text(repaired).text).text;
  views.leet = make_leet_view(views.words);
  views.compact = compact_view(views.leet);
  return views;
}

// The prefiltered search gives the plain search's answer. Nothing: the engine gave up.
std::optional<std::optional<Match>> checked_find(const Pattern& pattern, std::string_view pattern_text,
                                                 std::string_view text) {
  const auto plain = pattern.find(text);
  // Built as the detector builds it: one set of literals per branch of the pattern.
  const std::vector<std::vector<std::optional<PatternLiterals>>> one_pattern = {branch_literals(pattern_text)};
  const LiteralFilter filter(one_pattern);
  const auto filtered = filter.find(pattern, 0, filter.scan(text), text);
  if (!plain || !filtered) return std::nullopt;
  expect(*plain == *filtered, TARGET, "the literal prefilter finds the plain search's match");
  return *plain;
}

// The hit of the document's only rule is its first match in W, else L, else C; a decoded view
// only when none of these matches.
void check_first_hit(const Detector& detector, const Detection& detection, std::string_view pattern_text,
                     const std::string_view* compact_text, std::string_view text) {
  const Rule& rule = detector.rules().front();
  const OwnViews views = own_views(text);
  struct Step {
    const Pattern* pattern;
    std::string_view source;
    const std::string* view;
    std::string_view code;
  };
  const Step steps[] = {{&rule.regex, pattern_text, &views.words, "W"},
                        {&rule.regex, pattern_text, &views.leet, "L"},
                        {rule.compact ? &*rule.compact : nullptr, compact_text ? *compact_text : "", &views.compact, "C"}};
  for (const Step& step : steps) {
    if (step.pattern == nullptr) continue;
    const auto found = checked_find(*step.pattern, step.source, *step.view);
    if (!found) return;
    if (!*found) continue;
    const Match match = **found;
    const std::string_view matched = std::string_view(*step.view).substr(match.begin, match.end - match.begin);
    expect(!detection.hits.empty(), TARGET, "a rule that matches a view has a hit");
    if (detection.hits.empty()) return;
    const Hit& hit = detection.hits.front();
    // A leet view equal to its words view cannot match where the words view did not.
    expect(hit.view == step.code, TARGET, "the hit is in the first view that matches");
    expect(hit.excerpt == utf8_prefix(matched, MAX_EXCERPT_CHARS), TARGET, "the excerpt is the first match");
    return;
  }
  for (const Hit& hit : detection.hits) expect(hit.view.starts_with("D:"), TARGET, "no own-view hit without a match");
}

void compile_and_run(std::string_view document, std::string_view text) {
  const auto detector = Detector::from_json(document);
  if (!detector) return;
  check_detection(*detector, detector->analyze(text), TARGET);
}

}  // namespace

void fuzz_rules_document(Bytes data) {
  const std::string_view input = as_text(data);
  if (input.starts_with('{')) {
    compile_and_run(input, SAMPLE_TEXT);
    return;
  }
  const std::vector<std::string_view> pieces = split_at_nul(input);
  const std::string_view* compact = pieces.size() > 1 ? &pieces[1] : nullptr;
  const std::string_view text = pieces.size() > 2 ? pieces[2].substr(0, MAX_PATTERN_MODE_TEXT_BYTES) : SAMPLE_TEXT;
  const auto detector = Detector::from_json(one_rule_document(pieces[0], compact));
  if (!detector) return;
  const Detection detection = detector->analyze(text);
  check_detection(*detector, detection, TARGET);
  // Ill-formed patterns went into the document with U+FFFD: the literals would be read off
  // another text than the one compiled. An abandoned search moves the hit on to a later view.
  if (is_valid_utf8(pieces[0]) && (compact == nullptr || is_valid_utf8(*compact)) && detection.limits.empty()) {
    check_first_hit(*detector, detection, pieces[0], compact, text);
  }
}

}  // namespace quillstrand::fuzz

/*
 * Holds the checks that several fuzz targets share and sends every failed one to a single
 * replaceable handler. expect passes a false condition to current_handler, the one piece of
 * mutable state here, which by default prints the target and message to standard error and aborts;
 * set_failure_handler swaps it, and a null handler restores the default. check_detection runs the
 * detector checks in order: score and level, cap, hit count, then hits, signals, and notes with
 * reason lines.
 */
#include "fuzz/invariants.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/utf8.hpp"
#include "detect/detector.hpp"

namespace quillstrand::fuzz {
namespace {

constexpr std::size_t MAX_EXCERPT_CHARS = 160;
constexpr std::uint32_t MAX_SCORE = 100;
constexpr std::string_view NOTE_PREFIX = "limite atteinte : ";

void abort_with_message(std::string_view target, std::string_view what) {
  std::fprintf(stderr, "invariant broken in %.*s: %.*s\n", static_cast<int>(target.size()), target.data(),
               static_cast<int>(what.size()), what.data());
  std::abort();
}

FailureHandler current_handler = abort_with_message;

// Thresholds are tried from the highest down, so with suspicious 30 and injection 60 a score of 60
// gives Injection, 59 gives Suspicious and 29 gives Benign.
RiskLevel expected_level(std::uint32_t score, const Thresholds& thresholds) {
  if (score >= thresholds.injection) return RiskLevel::Injection;
  if (score >= thresholds.suspicious) return RiskLevel::Suspicious;
  return RiskLevel::Benign;
}

bool is_known_view(std::string_view view) {
  return view == "W" || view == "L" || view == "C" || view == "D:base64" || view == "D:rot13" || view == "D:url";
}

bool is_known_signal(std::string_view name) {
  return name == "invisible_few" || name == "invisible_many" || name == "unicode_tags" || name == "homoglyphs";
}

// Each hit names a rule with its category and weight, at most one hit per rule, in rule order.
void check_hits(const Detector& detector, const Detection& detection, std::string_view target) {
  const auto& rules = detector.rules();
  std::size_t next_rule = 0;
  // next_rule only moves forward: each hit advances it to the next rule with the same id, category
  // and weight, then one past it. With rules A, B, C and hits C then A, next_rule is 3 when A is
  // sought, so the out-of-order hit fails.
  for (const Hit& hit : detection.hits) {
    while (next_rule < rules.size() && !(rules[next_rule].id == hit.id && rules[next_rule].category == hit.category &&
                                          rules[next_rule].weight == hit.weight)) {
      ++next_rule;
    }
    expect(next_rule < rules.size(), target, "hits in rule order, one per rule: " + hit.id);
    ++next_rule;
    expect(is_valid_utf8(hit.excerpt), target, "excerpt is UTF-8");
    // The && stops before count_chars when the excerpt is ill-formed, so a broken excerpt fails
    // both checks without being counted; the limit is in characters, not bytes.
    expect(is_valid_utf8(hit.excerpt) && count_chars(hit.excerpt) <= MAX_EXCERPT_CHARS, target,
           "excerpt of at most 160 characters");
    expect(is_known_view(hit.view), target, "known view code: " + hit.view);
    expect(!hit.quoted || hit.view == "W" || hit.view == "L", target, "only W and L hits are quoted");
    expect(view_label(hit.view) != "?", target, "every view code has a label");
  }
}

void check_signals(const Detection& detection, std::string_view target) {
  expect(detection.signals.size() <= 3, target, "at most three signals");
  for (const Signal& signal : detection.signals) {
    expect(is_known_signal(signal.name), target, "known signal: " + signal.name);
    expect(signal.count > 0, target, "signals only for non-zero counts");
  }
}

void check_notes_and_reasons(const Detection& detection, std::string_view target) {
  for (std::size_t i = 0; i < detection.limits.size(); ++i) {
    const std::string& note = detection.limits[i];
    expect(is_valid_utf8(note) && note.starts_with(NOTE_PREFIX), target, "limit notes start \"limite atteinte : \"");
    for (std::size_t j = 0; j < i; ++j) expect(detection.limits[j] != note, target, "no repeated limit note");
  }
  const std::vector<std::string> reasons = detection.explain();
  // explain must give exactly one line per hit and per signal, plus one when the score was capped:
  // two hits, one signal and a cap need four lines.
  expect(reasons.size() == detection.hits.size() + detection.signals.size() + (detection.meta_capped ? 1 : 0),
         target, "one reason line per hit, per signal, and for the cap");
  for (const std::string& line : reasons) expect(is_valid_utf8(line), target, "reason lines are UTF-8");
}

}  // namespace

void set_failure_handler(FailureHandler handler) { current_handler = handler ? handler : abort_with_message; }

void expect(bool holds, std::string_view target, std::string_view what) {
  if (!holds) current_handler(target, what);
}

void expect_known_error(std::string_view text, std::initializer_list<std::string_view> exact,
                        std::initializer_list<std::string_view> prefixes, std::string_view target) {
  bool listed = false;
  // Every candidate is tried without stopping early; the text counts as listed when it equals an
  // exact entry or opens with one of the prefixes.
  for (std::string_view known : exact) listed = listed || text == known;
  for (std::string_view prefix : prefixes) listed = listed || text.starts_with(prefix);
  expect(listed, target, "known error text");
  expect(is_valid_utf8(text), target, "error text is UTF-8");
}

void check_detection(const Detector& detector, const Detection& detection, std::string_view target) {
  expect(detection.score <= MAX_SCORE, target, "score at most 100");
  expect(detection.level == expected_level(detection.score, detector.thresholds()), target,
         "level follows the thresholds");
  expect(!detection.meta_capped || detection.score == detector.meta_cap(), target, "a capped score is meta_cap");
  expect(detection.hits.size() <= detector.rules().size(), target, "at most one hit per rule");
  check_hits(detector, detection, target);
  check_signals(detection, target);
  check_notes_and_reasons(detection, target);
}

bool is_terminal_safe(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = next_char(text, pos);
    // Line feed and tab are the only C0 controls let through; the range 0x7F to 0x9F covers DEL
    // and the whole C1 block in one test.
    const bool c0 = cp < 0x20 && cp != U'\n' && cp != U'\t';
    if (c0 || (cp >= 0x7F && cp <= 0x9F)) return false;
  }
  return true;
}

}  // namespace quillstrand::fuzz

// validate on any JSON text. An accepted answer must respect every limit, and its own JSON form
// must be accepted again as the same analysis.
#include "common/json.hpp"
#include "common/utf8.hpp"
#include "fuzz/input_text.hpp"
#include "fuzz/invariants.hpp"
#include "schema/analysis_json.hpp"
#include "schema/validator.hpp"

namespace quillstrand::fuzz {
namespace {

constexpr std::string_view TARGET = "validate";

// Ill-formed UTF-8 fails before counting, so every bound below also demands valid UTF-8; the
// bounds are inclusive and in characters, so a 280-character summary passes and a 281-character
// one fails.
bool has_chars_between(const std::string& text, std::size_t min_chars, std::size_t max_chars) {
  if (!is_valid_utf8(text)) return false;
  const std::size_t n = count_chars(text);
  return n >= min_chars && n <= max_chars;
}

void check_analysis(const Analysis& analysis) {
  expect(analysis.score <= 100, TARGET, "score at most 100");
  expect(has_chars_between(analysis.summary, 5, 280), TARGET, "summary of 5 to 280 characters");
  expect(has_chars_between(analysis.optimized, 0, 5000), TARGET, "optimized of at most 5000 characters");
  expect(analysis.issues.size() <= 8, TARGET, "at most 8 issues");
  for (const Issue& issue : analysis.issues) {
    expect(has_chars_between(issue.text, 3, 220), TARGET, "issue text of 3 to 220 characters");
    expect(has_chars_between(issue.fix, 3, 300), TARGET, "issue fix of 3 to 300 characters");
  }
  expect(analysis.unsafe_fragments.size() <= 10, TARGET, "at most 10 unsafe fragments");
  for (const std::string& fragment : analysis.unsafe_fragments) {
    expect(is_valid_utf8(fragment), TARGET, "unsafe fragments are UTF-8");
  }
}

// The written form of an accepted analysis reads back as the same analysis.
void check_round_trip(const Analysis& analysis) {
  // The analysis is written as pretty JSON, parsed back and validated again; equality with the
  // first analysis shows that the written form loses nothing validate reads.
  const auto reread = parse_json(pretty_json(analysis_json(analysis)));
  expect(reread.has_value(), TARGET, "the analysis JSON form parses");
  if (!reread) return;
  const auto again = validate(*reread);
  expect(again.has_value() && *again == analysis, TARGET, "the analysis JSON form validates to the same analysis");
}

}  // namespace

void fuzz_validate(Bytes data) {
  const auto value = parse_json(as_text(data));
  // Text that is not JSON is outside this target: only a successful parse leads into validate.
  if (!value) return;
  const auto analysis = validate(*value);
  if (!analysis) {
    const ValidationError& fault = analysis.error();
    // A rejected value needs only a readable error: path and message in UTF-8 and a non-empty
    // message, while the path itself may be empty.
    expect(is_valid_utf8(fault.path) && is_valid_utf8(fault.message), TARGET, "validation error is UTF-8");
    expect(!fault.message.empty(), TARGET, "validation error has a message");
    return;
  }
  // Limits are checked before the round trip, so a broken limit is reported even when the
  // rewritten form also fails.
  check_analysis(*analysis);
  check_round_trip(*analysis);
}

}  // namespace quillstrand::fuzz

// The C interface of libquillstrand on any bytes: the first byte chooses the rule set and whether
// the rest is "rules document NUL text"; the text goes through qs_analyze and qs_guard, whose
// statuses, results and JSON must keep the header's promises.
#include <nlohmann/json.hpp>

#include <string>

#include "capi/quillstrand.h"
#include "common/utf8.hpp"
#include "fuzz/input_text.hpp"
#include "fuzz/invariants.hpp"

namespace quillstrand::fuzz {
namespace {

constexpr std::string_view TARGET = "capi";

// A null pointer gives false. Otherwise the text must be non-empty, end in a newline and be
// well-formed JSON.
bool ends_as_printed(const char* json) {
  if (json == nullptr) return false;
  const std::string_view text(json);
  return !text.empty() && text.back() == '\n' && nlohmann::json::accept(text);
}

void check_analysis(const qs_detector* detector, std::string_view text) {
  qs_result* result = nullptr;
  char* message = nullptr;
  const qs_status status = qs_analyze(detector, text.data(), text.size(), &result, &message);
  const bool valid = is_valid_utf8(text);
  // Only the text's UTF-8 validity decides between success and QS_ERROR_INVALID_UTF8, whichever
  // rule set the detector holds.
  expect(status == (valid ? QS_OK : QS_ERROR_INVALID_UTF8), TARGET, "qs_analyze: status for the text's UTF-8");
  if (status != QS_OK) {
    expect(result == nullptr && message != nullptr, TARGET, "qs_analyze: failure without message or with a result");
    qs_string_free(message);
    return;
  }
  expect(message == nullptr, TARGET, "qs_analyze: message on success");
  expect(qs_result_score(result) <= 100, TARGET, "qs_analyze: score above 100");
  // Copy-safe must hold exactly when the risk is not injection and no limit was reached.
  const bool copy_safe = qs_result_risk(result) != QS_RISK_INJECTION && qs_result_limit_reached(result) == 0;
  expect((qs_result_copy_safe(result) != 0) == copy_safe, TARGET, "qs_analyze: copy_safe");
  // An index equal to the count is one past the end and must give null.
  expect(qs_result_reason(result, qs_result_reason_count(result)) == nullptr, TARGET, "qs_analyze: reason past the end");
  for (std::size_t i = 0; i < qs_result_reason_count(result); ++i) {
    const char* reason = qs_result_reason(result, i);
    expect(reason != nullptr && is_valid_utf8(reason), TARGET, "qs_analyze: reason missing or not UTF-8");
  }
  qs_hit hit{};
  for (std::size_t i = 0; i < qs_result_hit_count(result); ++i) {
    expect(qs_result_hit(result, i, &hit) == 1 && hit.id != nullptr && hit.excerpt != nullptr, TARGET,
           "qs_analyze: hit missing");
  }
  const char* json = qs_result_json(result);
  expect(ends_as_printed(json), TARGET, "qs_analyze: JSON not as printed");
  // Parsing only after `accept` keeps a malformed document from throwing here, since that failure
  // is already reported by the check above.
  if (json != nullptr && nlohmann::json::accept(json)) {
    const auto parsed = nlohmann::json::parse(json);
    expect(parsed.at("score") == qs_result_score(result), TARGET, "qs_analyze: JSON score differs");
  }
  qs_result_free(result);

  qs_guard_report* report = nullptr;
  expect(qs_guard(detector, text.data(), text.size(), &report, nullptr) == QS_OK, TARGET, "qs_guard: refused");
  const int exit_status = qs_guard_exit_status(report);
  // The exit status is ten times the verdict, so verdicts 0, 1 and 2 give 0, 10 and 20, and the
  // bound rejects any verdict above 2.
  expect(exit_status == 10 * static_cast<int>(qs_guard_verdict(report)) && exit_status <= 20, TARGET,
         "qs_guard: exit status");
  expect(qs_guard_reason_count(report) >= 1, TARGET, "qs_guard: no reason");
  expect(ends_as_printed(qs_guard_json(report)), TARGET, "qs_guard: JSON not as printed");
  qs_guard_report_free(report);
}

}  // namespace

void fuzz_capi(Bytes data) {
  if (data.empty()) return;
  const std::uint8_t choice = data[0];
  const std::string_view rest = as_text(data.subspan(1));
  qs_detector* detector = nullptr;
  std::string_view text = rest;
  // With the high bit set, the rest holds a rules document, a NUL, then the text. Without a NUL,
  // the whole rest is the document and the text is empty.
  if ((choice & 0x80) != 0) {
    const std::size_t nul = rest.find('\0');
    const std::string_view document = rest.substr(0, nul);
    text = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    char* message = nullptr;
    const qs_status status = qs_detector_from_json(document.data(), document.size(), &detector, &message);
    if (status != QS_OK) {
      expect(status == QS_ERROR_RULES_JSON || status == QS_ERROR_RULES_PATTERN || status == QS_ERROR_INVALID_UTF8,
             TARGET, "qs_detector_from_json: unexpected status");
      expect(detector == nullptr && message != nullptr, TARGET, "qs_detector_from_json: failure without message");
      qs_string_free(message);
      return;
    }
  } else {
    // Otherwise the first byte modulo 3 picks a built-in rule set; for example, 0x05 gives 5 % 3 =
    // 2.
    const auto rules = static_cast<qs_rule_set>(choice % 3);
    expect(qs_detector_new(rules, &detector, nullptr) == QS_OK, TARGET, "qs_detector_new: refused");
  }
  check_analysis(detector, text);
  // Both paths reach this line holding a detector, which is freed only after every analysis and
  // guard check on it has finished.
  qs_detector_free(detector);
}

}  // namespace quillstrand::fuzz

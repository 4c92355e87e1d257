// The offline guard verdict through the C interface: `quillstrand --offline --guard` in process.
#include <memory>

#include "capi/handles.hpp"
#include "guard/guard_json.hpp"

using quillstrand::capi::Failure;
using quillstrand::capi::guarded;

extern "C" {

// Same argument checks and ownership as `qs_analyze`, but the text is examined unstripped. Only
// the guard report and its JSON are kept; the detection and limit notes are discarded.
qs_status qs_guard(const qs_detector* detector, const char* text, size_t length, qs_guard_report** out,
                   char** message) {
  return guarded(message, [&](Failure& failure) {
    if (auto bad = quillstrand::capi::check_call(detector, text, length, out, "du verdict")) {
      failure = std::move(*bad);
      return failure.status;
    }
    // As the offline guard run: the text exactly as given, the policy of the guard runs.
    quillstrand::GuardPolicy policy;
    policy.rule_set = detector->rules;
    auto examined = quillstrand::capi::examine(*detector, std::string_view(text, length));
    auto report = std::make_unique<qs_guard_report>();
    report->report = quillstrand::guard_offline_of(std::move(examined.classification), policy);
    report->json = quillstrand::pretty_json(quillstrand::guard_report_json(report->report)) + '\n';
    *out = report.release();
    return QS_OK;
  });
}

// The cast relies on Verdict and qs_verdict sharing their numbers. A NULL handle yields review,
// never allow.
qs_verdict qs_guard_verdict(const qs_guard_report* report) {
  return report == nullptr ? QS_VERDICT_REVIEW : static_cast<qs_verdict>(report->report.verdict);
}

qs_risk qs_guard_risk(const qs_guard_report* report) {
  return report == nullptr ? QS_RISK_BENIGN : quillstrand::capi::risk_of(report->report.risk_level);
}

const char* qs_guard_matched(const qs_guard_report* report) {
  return report == nullptr || !report->report.matched ? nullptr : report->report.matched->c_str();
}

size_t qs_guard_reason_count(const qs_guard_report* report) { return report == nullptr ? 0 : report->report.reasons.size(); }

const char* qs_guard_reason(const qs_guard_report* report, size_t index) {
  // An index at or past the count gives NULL instead of reading past the end.
  if (report == nullptr || index >= report->report.reasons.size()) return nullptr;
  return report->report.reasons[index].c_str();
}

// A NULL handle gives the exit status of a review verdict (10), so a missing report never reads as
// allowed.
int qs_guard_exit_status(const qs_guard_report* report) {
  return report == nullptr ? quillstrand::exit_status(quillstrand::Verdict::Review)
                           : quillstrand::exit_status(report->report.verdict);
}

const char* qs_guard_json(const qs_guard_report* report) { return report == nullptr ? nullptr : report->json.c_str(); }

void qs_guard_report_free(qs_guard_report* report) { delete report; }

}  // extern "C"

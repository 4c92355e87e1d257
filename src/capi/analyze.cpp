// The offline analysis through the C interface: `quillstrand --offline --json` in process.
#include <memory>

#include "capi/handles.hpp"
#include "engine/offline_json.hpp"
#include "input/prepare.hpp"

using quillstrand::capi::Failure;
using quillstrand::capi::guarded;

namespace {

// Bounds-checked read of a string list shared by the reason and limit accessors: an index at or
// past `size()` gives nullptr instead of reading past the end, and a valid index gives a pointer
// into the stored string, so it lives as long as the result.
template <class Strings>
const char* at(const Strings& strings, size_t index) {
  return index < strings.size() ? strings[index].c_str() : nullptr;
}

}  // namespace

extern "C" {

// The result is built in a unique_ptr and handed over only at the end. If any step throws,
// `guarded` turns it into a status and the partly built result is freed. `*out` then stays NULL,
// as `check_call` left it.
qs_status qs_analyze(const qs_detector* detector, const char* text, size_t length, qs_result** out, char** message) {
  return guarded(message, [&](Failure& failure) {
    // Checks `out`, then the detector, then the text (present, valid UTF-8). `*out` is cleared
    // only once both pointers are known to be non-null.
    if (auto bad = quillstrand::capi::check_call(detector, text, length, out, "du résultat")) {
      failure = std::move(*bad);
      return failure.status;
    }
    // As the offline run: stripped, not bounded.
    const std::string_view stripped = quillstrand::strip_blanks(std::string_view(text, length));
    // Under the legacy rule sets `examined.detection` is empty, so the hit and signal accessors
    // report none.
    auto examined = quillstrand::capi::examine(*detector, stripped);
    auto result = std::make_unique<qs_result>();
    // The limit notes are copied out before the classification is moved into `offline_report`;
    // reversing these two lines would read a moved-from object.
    result->limits = examined.classification.limits;
    result->report = quillstrand::offline_report(std::move(examined.classification), detector->rules);
    result->detection = std::move(examined.detection);
    // The JSON is rendered from the stored report, and the line feed is appended here so that the
    // bytes match the program's output exactly.
    result->json = quillstrand::pretty_json(quillstrand::offline_report_json(result->report)) + '\n';
    *out = result.release();
    return QS_OK;
  });
}

// A NULL handle reads as benign with score 0, as the other accessors give 0 or NULL.
qs_risk qs_result_risk(const qs_result* result) {
  return result == nullptr ? QS_RISK_BENIGN : quillstrand::capi::risk_of(result->report.risk_level);
}

uint32_t qs_result_score(const qs_result* result) { return result == nullptr ? 0 : result->report.score; }

int qs_result_copy_safe(const qs_result* result) { return result != nullptr && result->report.copy_safe ? 1 : 0; }

int qs_result_limit_reached(const qs_result* result) {
  return result != nullptr && result->report.limit_reached ? 1 : 0;
}

int qs_result_meta_capped(const qs_result* result) {
  return result != nullptr && result->detection.meta_capped ? 1 : 0;
}

// `matched` is optional: an absent fragment gives NULL rather than an empty string.
const char* qs_result_matched(const qs_result* result) {
  return result == nullptr || !result->report.matched ? nullptr : result->report.matched->c_str();
}

const char* qs_result_rules(const qs_result* result) { return result == nullptr ? nullptr : result->report.rules.c_str(); }

size_t qs_result_reason_count(const qs_result* result) { return result == nullptr ? 0 : result->report.reasons.size(); }

const char* qs_result_reason(const qs_result* result, size_t index) {
  return result == nullptr ? nullptr : at(result->report.reasons, index);
}

size_t qs_result_limit_count(const qs_result* result) { return result == nullptr ? 0 : result->limits.size(); }

const char* qs_result_limit(const qs_result* result, size_t index) {
  return result == nullptr ? nullptr : at(result->limits, index);
}

size_t qs_result_hit_count(const qs_result* result) { return result == nullptr ? 0 : result->detection.hits.size(); }

// Returns 1 after filling `*out` with pointers into this result's strings, valid until
// `qs_result_free`. A NULL argument or an out-of-range index returns 0 and leaves `*out`
// untouched.
int qs_result_hit(const qs_result* result, size_t index, qs_hit* out) {
  if (result == nullptr || out == nullptr || index >= result->detection.hits.size()) return 0;
  const quillstrand::Hit& hit = result->detection.hits[index];
  *out = qs_hit{hit.id.c_str(), hit.category.c_str(), hit.view.c_str(), hit.excerpt.c_str(), hit.weight, hit.quoted ? 1 : 0};
  return 1;
}

size_t qs_result_signal_count(const qs_result* result) {
  return result == nullptr ? 0 : result->detection.signals.size();
}

int qs_result_signal(const qs_result* result, size_t index, qs_signal* out) {
  if (result == nullptr || out == nullptr || index >= result->detection.signals.size()) return 0;
  const quillstrand::Signal& signal = result->detection.signals[index];
  *out = qs_signal{signal.name.c_str(), signal.weight, signal.count};
  return 1;
}

const char* qs_result_json(const qs_result* result) { return result == nullptr ? nullptr : result->json.c_str(); }

// Deleting a null pointer does nothing, so NULL is accepted.
void qs_result_free(qs_result* result) { delete result; }

}  // extern "C"

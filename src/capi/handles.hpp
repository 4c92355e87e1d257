#pragma once
// What the C interface's opaque handles hold, and the boundary every entry point passes through:
// no C++ exception may reach a C caller.

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capi/quillstrand.h"
#include "detect/detection.hpp"
#include "detect/detector.hpp"
#include "engine/offline.hpp"
#include "guard/guard.hpp"
#include "rules/classify.hpp"

struct qs_detector {
  quillstrand::RuleSet rules = quillstrand::RuleSet::DetectorV2;
  // Set for a detector compiled from a rules document; the built-in rule sets use the shared ones.
  std::optional<quillstrand::Detector> custom;
  std::string rules_version;
};

struct qs_result {
  quillstrand::OfflineReport report;
  quillstrand::Detection detection;  // empty under the legacy rule sets
  std::vector<std::string> limits;   // the classification's limit notes
  std::string json;                  // as the program prints it, final line feed included
};

struct qs_guard_report {
  quillstrand::GuardReport report;
  std::string json;
};

namespace quillstrand::capi {

// A failure on its way out: the status and its detailed French message.
struct Failure {
  qs_status status = QS_ERROR_INTERNAL;
  std::string message;
};

// Hands `message` to the caller as a malloc'd copy when the caller asked for it. Never throws.
void give_message(char** out, std::string_view message) noexcept;

// Runs `body` (which returns a qs_status and may fill `failure`) with every exception caught.
template <class Body>
qs_status guarded(char** message, Body&& body) noexcept {
  if (message != nullptr) *message = nullptr;
  Failure failure;
  qs_status status = QS_ERROR_INTERNAL;
  try {
    status = body(failure);
  } catch (const std::bad_alloc&) {
    status = QS_ERROR_OUT_OF_MEMORY;
    failure.message.clear();
  } catch (const std::exception& error) {
    status = QS_ERROR_INTERNAL;
    try {
      failure.message = std::string("erreur interne : ") + error.what();
    } catch (...) {
      failure.message.clear();
    }
  } catch (...) {
    status = QS_ERROR_INTERNAL;
    failure.message.clear();
  }
  if (status != QS_OK) give_message(message, failure.message.empty() ? qs_status_message(status) : failure.message);
  return status;
}

qs_risk risk_of(RiskLevel risk);

// The text argument of an analysis, checked: present and well-formed UTF-8.
std::optional<Failure> check_text(const char* text, std::size_t length);

// The arguments of an analysis, checked: the destination `out` (`what` names what it receives) and
// the detector present, then the text. `*out` is cleared once both pointers are there.
template <class Out>
std::optional<Failure> check_call(const qs_detector* detector, const char* text, std::size_t length, Out** out,
                                  std::string_view what) {
  if (out == nullptr) return Failure{QS_ERROR_NULL_ARGUMENT, "destination " + std::string(what) + " absente (pointeur nul)"};
  if (detector == nullptr) return Failure{QS_ERROR_NULL_ARGUMENT, "détecteur absent (pointeur nul)"};
  *out = nullptr;
  return check_text(text, length);
}

// What the detector's rules make of a text: the classification, and the detection behind it
// when the rule set is the detector's.
struct Examined {
  Classification classification;
  Detection detection;
};
Examined examine(const qs_detector& detector, std::string_view text);

}  // namespace quillstrand::capi

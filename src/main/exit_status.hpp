#pragma once
// The process's exit statuses, as the help text lists them.

#include <cstdint>

#include "guard/guard.hpp"

namespace quillstrand {

enum class ExitStatus : std::uint8_t {
  Ok = 0,                  // success, or the guard's allow
  InvalidInput = 2,        // bad command line, unreadable prompt, prompt too short
  OllamaUnavailable = 3,   // no server, no model, a failed request
  InvalidAnswer = 4,       // the model's answers stayed unusable
  OutputLost = 5,          // a success whose standard output could not be written
  Review = 10,             // guard verdict
  Block = 20,              // guard verdict
};

// The status of a guard verdict: 0, 10 or 20.
constexpr ExitStatus status_of(Verdict verdict) {
  switch (verdict) {
    case Verdict::Allow: return ExitStatus::Ok;
    case Verdict::Review: return ExitStatus::Review;
    case Verdict::Block: return ExitStatus::Block;
  }
  return ExitStatus::Review;
}

}  // namespace quillstrand

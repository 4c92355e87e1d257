#pragma once
// Everything one model analysis does between requests, apart from the requests themselves: the
// pre-classification, the messages, the mode (schema or json), the attempt counter, the last error
// and the final report. `Quillstrand<B>` drives it around its backend, so the retry rules live here
// once, free of the backend's type.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "backend/backend_error.hpp"
#include "common/json_text.hpp"
#include "engine/forge_error.hpp"
#include "engine/report.hpp"
#include "rules/classify.hpp"
#include "schema/target.hpp"

namespace quillstrand {

class AttemptLoop {
 public:
  // What `record` decided.
  enum class Step : std::uint8_t {
    Again,     // send another request if the limit allows (after the pause once one was counted)
    Accepted,  // `take_report` holds the result
    Stopped,   // `error` holds the result; no further request
  };

  // Starts the run's clock, classifies `prepared` with `rules` and builds both messages. The limit
  // is `retries` + 1 in 32-bit arithmetic, so the largest `retries` allows no request at all.
  AttemptLoop(std::string_view prepared, TargetModel target, RuleSet rules, std::uint32_t retries);
  // The same with the pre-classification made by the caller (of more text than the model reads).
  AttemptLoop(std::string_view prepared, TargetModel target, RuleSet rules, std::uint32_t retries, Classification pre);

  bool has_attempt_left() const { return counted_ < limit_; }
  std::uint32_t counted() const { return counted_; }
  std::uint32_t limit() const { return limit_; }

  // The system text, with the repair note that the last error calls for.
  std::string system_message() const;
  // The same for every request of the run.
  const std::string& user_message() const { return user_; }
  // The answer schema in schema mode, null in json mode.
  const Json* format() const;

  // Takes the outcome of one request and updates the mode, the counter and the last error.
  Step record(std::expected<std::string, BackendError> outcome);

  // After `Accepted`: the report, with `model` as the metadata's model name.
  Report take_report(std::string model);
  // After `Stopped` or once no attempt is left: the last error, with the final attempt count;
  // "aucun essai" when no request was counted.
  ForgeError error() const;

 private:
  Step accept(std::string_view answer);
  Step record_failure(BackendError failure);

  std::chrono::steady_clock::time_point start_;
  RuleSet rules_;
  Classification pre_;
  std::string system_;
  std::string user_;
  bool schema_mode_ = true;  // ask with the answer schema; false once fallen back to json mode
  std::uint64_t prompt_chars_ = 0;
  std::uint32_t limit_ = 0;
  std::uint32_t counted_ = 0;
  std::optional<ForgeError> last_error_;
  std::optional<Report> report_;
};

}  // namespace quillstrand

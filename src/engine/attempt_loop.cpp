/*
 * Keeps the state of one model analysis between requests, while `Quillstrand::attempt` sends them.
 * The constructor classifies the prompt and builds both messages. Each turn the driver reads
 * `system_message`, `user_message` and `format`, sends the request, and passes the outcome to
 * `record`. `record` sends failures to `record_failure` and answers to `accept`; `accept` parses,
 * validates, applies the rules and stores the report. `schema_mode_`, `counted_` and `last_error_`
 * carry over from one turn to the next.
 */
#include "engine/attempt_loop.hpp"

#include "common/json.hpp"
#include "common/utf8.hpp"
#include "engine/extract_json.hpp"
#include "input/messages.hpp"
#include "postfilter/postfilter.hpp"
#include "schema/answer_schema.hpp"
#include "schema/validator.hpp"

namespace quillstrand {
namespace {

// `system_message` appends this note after an `InvalidAnswer` error.
constexpr std::string_view JSON_REPAIR_NOTE =
    "\nYour previous answer was not a single valid JSON object. Return only the JSON object.";
// The validator's described error goes between this start and `VALIDATION_REPAIR_END`.
constexpr std::string_view VALIDATION_REPAIR_START = "\nYour previous answer was rejected by the validator: ";
constexpr std::string_view VALIDATION_REPAIR_END =
    ". Return a corrected JSON object; keep every string within its maxLength and every list within its "
    "maxItems.";

// A server whose model runner crashed mid-request often crashed on the grammar built from the
// schema: plain json mode is the better bet for the remaining attempts.
constexpr std::string_view RUNNER_STOPPED = "runner has unexpectedly stopped";

// Only an HTTP 500 whose body contains `RUNNER_STOPPED` counts as a crash; any other 500 keeps
// schema mode.
bool is_runner_crash(const BackendError& failure) {
  return failure.kind == BackendError::Kind::Http && failure.status == 500 &&
         failure.text.find(RUNNER_STOPPED) != std::string::npos;
}

// Built once: the same value for every request of every run.
const Json& chat_schema() {
  static const Json schema = ollama_schema();
  return schema;
}

// A `SchemaRejected` failure in schema mode is handled earlier in `record_failure`, so here it
// means the server refused even json mode.
bool ends_run(const BackendError& failure) {
  return (failure.kind == BackendError::Kind::Http && !failure.retryable) ||
         failure.kind == BackendError::Kind::SchemaRejected;
}

}  // namespace

AttemptLoop::AttemptLoop(std::string_view prepared, TargetModel target, RuleSet rules, std::uint32_t retries)
    : AttemptLoop(prepared, target, rules, retries, classify(prepared, rules)) {}

// `user_` reads `pre_.risk`, which is ready only because `pre_` is declared before `user_`;
// reordering the members would break this.
AttemptLoop::AttemptLoop(std::string_view prepared, TargetModel target, RuleSet rules, std::uint32_t retries,
                         Classification pre)
    : start_(std::chrono::steady_clock::now()),
      rules_(rules),
      pre_(std::move(pre)),
      system_(system_prompt()),
      user_(user_payload(target, prepared, pre_.risk)),
      prompt_chars_(count_chars(prepared)),
      limit_(static_cast<std::uint32_t>(retries + 1U)) {}

const Json* AttemptLoop::format() const { return schema_mode_ ? &chat_schema() : nullptr; }

// A backend failure, or no error yet, gives the plain system text.
std::string AttemptLoop::system_message() const {
  if (!last_error_) return system_;
  if (last_error_->kind() == ForgeError::Kind::InvalidAnswer) return system_ + std::string(JSON_REPAIR_NOTE);
  if (const auto* rejected = std::get_if<ForgeError::Validation>(&last_error_->detail)) {
    return system_ + std::string(VALIDATION_REPAIR_START) + describe(rejected->error) +
           std::string(VALIDATION_REPAIR_END);
  }
  return system_;  // a backend failure says nothing about the answers
}

// The counter rises before `accept`, so an error stored there records this attempt too: a bad
// first answer reports 1 attempt.
AttemptLoop::Step AttemptLoop::record(std::expected<std::string, BackendError> outcome) {
  if (!outcome) return record_failure(std::move(outcome.error()));
  ++counted_;
  return accept(*outcome);
}

AttemptLoop::Step AttemptLoop::record_failure(BackendError failure) {
  // A server that cannot do structured output is asked again at once in json mode; that refusal
  // says nothing about the model, so it costs no attempt.
  if (failure.kind == BackendError::Kind::SchemaRejected && schema_mode_) {
    // This happens at most once per run, since `schema_mode_` then stays false.
    schema_mode_ = false;
    return Step::Again;
  }
  ++counted_;
  // A crash costs an attempt and also moves every later request to json mode.
  if (is_runner_crash(failure)) schema_mode_ = false;
  const bool stop = ends_run(failure);
  // The failure is moved only after `ends_run` has read it.
  last_error_ = ForgeError{ForgeError::Backend{std::move(failure)}};
  return stop ? Step::Stopped : Step::Again;
}

AttemptLoop::Step AttemptLoop::accept(std::string_view answer) {
  auto value = extract_json(answer);
  if (!value) {
    last_error_ = ForgeError{ForgeError::InvalidAnswer{std::move(value.error()), counted_}};
    return Step::Again;
  }
  auto analysis = validate(*value);
  if (!analysis) {
    last_error_ = ForgeError{ForgeError::Validation{std::move(analysis.error()), counted_}};
    return Step::Again;
  }
  // Read before `*analysis` is moved into the rules.
  const RiskLevel model_risk = analysis->risk_level;
  Report report{apply_rules_to_analysis(std::move(*analysis), pre_.risk, rules_), Meta{}};
  Meta& meta = report.meta;
  meta.pre_risk = pre_.risk;
  if (pre_.risk != RiskLevel::Benign) meta.pre_match = pre_.matched;
  // True when the rules' risk is more severe than the risk the model gave.
  meta.pre_override = severity(pre_.risk) > severity(model_risk);
  meta.pre_score = pre_.score;
  meta.pre_reasons = pre_.reasons;
  meta.attempts = counted_;
  // Shows the mode at acceptance, so any earlier fallback reports Json.
  meta.format = schema_mode_ ? AnswerFormat::Schema : AnswerFormat::Json;
  meta.prompt_chars = prompt_chars_;
  // Measured from construction, so it includes every request and every pause.
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  meta.duration_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  report_ = std::move(report);
  return Step::Accepted;
}

// Valid only after `Accepted`; the optional is emptied, so the report can be taken once.
Report AttemptLoop::take_report(std::string model) {
  Report report = std::move(*report_);
  report_.reset();
  report.meta.model = std::move(model);
  return report;
}

ForgeError AttemptLoop::error() const {
  // This fallback is reached when `limit_` is 0 and no request ran.
  if (!last_error_) return ForgeError{ForgeError::InvalidAnswer{"aucun essai", counted_}};
  ForgeError final_error = *last_error_;
  // Only `InvalidAnswer` and `Validation` carry a count; it is set to the final `counted_`.
  if (auto* invalid = std::get_if<ForgeError::InvalidAnswer>(&final_error.detail)) invalid->attempts = counted_;
  if (auto* rejected = std::get_if<ForgeError::Validation>(&final_error.detail)) rejected->attempts = counted_;
  return final_error;
}

}  // namespace quillstrand

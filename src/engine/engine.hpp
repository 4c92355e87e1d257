#pragma once
// The model analysis engine: one full analysis of a prompt through a chat backend, with the rules'
// verdict first, retries with repair notes, the fallback from the answer schema to plain json mode,
// validation, the post-filter and the run's metadata.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "backend/chat_backend.hpp"
#include "common/utf8.hpp"
#include "engine/attempt_loop.hpp"
#include "engine/offline.hpp"
#include "engine/forge_error.hpp"
#include "engine/report.hpp"
#include "input/prepare.hpp"
#include "rules/classify.hpp"
#include "schema/target.hpp"

namespace quillstrand {

// Fixed, not growing: the worst-case duration of a run stays easy to predict.
inline constexpr std::chrono::milliseconds DEFAULT_RETRY_DELAY{500};

// Blocks the calling thread for `delay`: the engine's default way to pause between attempts.
void blocking_sleep(std::chrono::nanoseconds delay);

// Built once by the front end, which owns it for the run; it keeps no state between calls.
// An aggregate, so callers name the settings they change:
//   Quillstrand<Ollama> engine{.backend = std::move(ollama), .retries = args.retries, .rules = rules};
template <ChatBackend B>
struct Quillstrand {
  B backend;
  // Pause before every request once at least one attempt has been counted.
  std::chrono::nanoseconds retry_delay = DEFAULT_RETRY_DELAY;
  // Counted attempts allowed after the first one.
  std::uint32_t retries = 2;
  // Rule set of the pre-classification and of the post-filter.
  RuleSet rules = RuleSet::DetectorV2;
  // How a pause is taken; tests record pauses instead of waiting.
  std::function<void(std::chrono::nanoseconds)> sleep = blocking_sleep;
  // Called just before each request is sent, with the number this attempt gets if it counts
  // (from 1) and the attempt limit; for a progress display. May be empty.
  std::function<void(std::uint32_t attempt, std::uint32_t limit)> on_attempt;

  // A raw prompt as the user gave it: stripped and bounded first (an `Input` error when too
  // short); "truncated" tells whether the bound cut it. The rules read the whole stripped prompt
  // (up to their own limit, with its note), not only what the model is shown, and a prompt the
  // model saw only in part is never safe to copy. `rest_unread`: the prompt is only the beginning
  // of its source.
  std::expected<Report, ForgeError> analyze(std::string_view prompt, TargetModel target, bool rest_unread = false);

  // A prompt the caller has already bounded, analysed as it is (no stripping, no minimum length);
  // never an `Input` error, and "truncated" is false.
  std::expected<Report, ForgeError> analyze_prepared(std::string_view prepared, TargetModel target);
  // The same with the pre-classification the caller already made of `prepared` with `rules`
  // (its limits are not used).
  std::expected<Report, ForgeError> analyze_prepared(std::string_view prepared, TargetModel target,
                                                     Classification pre);

  // The attempts of one run, up to a report or the final error.
  std::expected<Report, ForgeError> attempt(AttemptLoop& run);
};

template <ChatBackend B>
std::expected<Report, ForgeError> Quillstrand<B>::analyze(std::string_view prompt, TargetModel target,
                                                          bool rest_unread) {
  const std::string_view stripped = strip_blanks(prompt);
  const std::size_t input_chars = count_chars(stripped);
  const auto prepared = prepare_prompt(prompt);
  if (!prepared) return std::unexpected(ForgeError{ForgeError::Input{prepared.error()}});
  AttemptLoop run(*prepared, target, rules, retries, judge_limits(classify_source(stripped, rules, rest_unread)));
  auto report = attempt(run);
  if (report) {
    report->meta.truncated = report->meta.prompt_chars < input_chars;
    if (report->meta.truncated || rest_unread) report->analysis.copy_safe = false;
  }
  return report;
}

template <ChatBackend B>
std::expected<Report, ForgeError> Quillstrand<B>::analyze_prepared(std::string_view prepared, TargetModel target) {
  AttemptLoop run(prepared, target, rules, retries);
  return attempt(run);
}

template <ChatBackend B>
std::expected<Report, ForgeError> Quillstrand<B>::analyze_prepared(std::string_view prepared, TargetModel target,
                                                                   Classification pre) {
  AttemptLoop run(prepared, target, rules, retries, std::move(pre));
  return attempt(run);
}

template <ChatBackend B>
std::expected<Report, ForgeError> Quillstrand<B>::attempt(AttemptLoop& run) {
  while (run.has_attempt_left()) {
    if (run.counted() != 0) {
      if (sleep) {
        sleep(retry_delay);
      } else {
        blocking_sleep(retry_delay);
      }
    }
    if (on_attempt) on_attempt(run.counted() + 1, run.limit());
    switch (run.record(backend.chat(run.system_message(), run.user_message(), run.format()))) {
      case AttemptLoop::Step::Accepted: return run.take_report(std::string(backend.model_name()));
      case AttemptLoop::Step::Stopped: return std::unexpected(run.error());
      case AttemptLoop::Step::Again: break;
    }
  }
  return std::unexpected(run.error());
}

}  // namespace quillstrand

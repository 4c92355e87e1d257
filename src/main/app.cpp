#include "main/app.hpp"

#include "main/output.hpp"
#include "main/prompt_source.hpp"
#include "main/runs.hpp"

namespace quillstrand {
namespace {

constexpr int STATUS_INVALID_INPUT = 2;
constexpr int STATUS_OUTPUT_LOST = 5;

int run_mode(const Args& args, const PromptText& prompt, Io& io) {
  if (args.offline) return args.guard ? run_offline_guard(args, prompt, io) : run_offline(args, prompt, io);
  return args.guard ? run_guard(args, prompt, io) : run_full_analysis(args, prompt, io);
}

int parse_and_run(std::span<const std::string_view> arguments, std::optional<std::string_view> env_model, Io& io) {
  const ParseOutcome outcome = parse_args(arguments, env_model);
  if (const auto* stop = std::get_if<StopWith>(&outcome)) {
    io.out << stop->text;
    io.out.flush();
    return 0;
  }
  if (const auto* error = std::get_if<ArgError>(&outcome)) {
    // Argument errors always go to standard error, even with --json.
    fail(io, false, "", error->message);
    return STATUS_INVALID_INPUT;
  }
  const Args& args = std::get<Args>(outcome);
  if (args.list_models) return run_list_models(args, io);

  const auto prompt = acquire_prompt(args, io);
  if (!prompt) {
    fail(io, args.json, "input", prompt.error());
    return STATUS_INVALID_INPUT;
  }
  return run_mode(args, *prompt, io);
}

}  // namespace

int run(std::span<const std::string_view> arguments, std::optional<std::string_view> env_model, Io& io) {
  const int status = parse_and_run(arguments, env_model, io);
  io.out.flush();
  const std::optional<std::string> lost = io.output_failure ? io.output_failure() : std::nullopt;
  if (!lost) return status;
  fail(io, false, "", "écriture sur la sortie standard impossible : " + *lost);
  // A status that already says no (review, block, a failure) keeps saying it; only a success
  // whose output was lost becomes a failure.
  return status == 0 ? STATUS_OUTPUT_LOST : status;
}

}  // namespace quillstrand

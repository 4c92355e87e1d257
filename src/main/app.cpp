/*
 * Drives one run of the program. Arguments are parsed; help or version text ends the run, and
 * argument errors are reported. Otherwise the prompt is read and the offline and guard flags
 * choose one of four modes. run then checks whether standard output was lost.
 */
#include "main/app.hpp"

#include "main/output.hpp"
#include "main/prompt_source.hpp"
#include "main/guard_runs.hpp"
#include "main/model_runs.hpp"
#include "main/offline_run.hpp"

namespace quillstrand {
namespace {

ExitStatus run_mode(const Args& args, const PromptText& prompt, Io& io) {
  // --list-models is handled before this point and needs no prompt.
  if (args.offline) return args.guard ? run_offline_guard(args, prompt, io) : run_offline(args, prompt, io);
  return args.guard ? run_guard(args, prompt, io) : run_full_analysis(args, prompt, io);
}

ExitStatus parse_and_run(std::span<const std::string_view> arguments, std::optional<std::string_view> env_model, Io& io) {
  const ParseOutcome outcome = parse_args(arguments, env_model);
  if (const auto* stop = std::get_if<StopWith>(&outcome)) {
    io.out << stop->text;
    // Help and version end the run with success, so their text is flushed at once.
    io.out.flush();
    return ExitStatus::Ok;
  }
  if (const auto* error = std::get_if<ArgError>(&outcome)) {
    // Argument errors always go to standard error, even with --json.
    fail(io, OutputForm::Text, "", error->message);
    return ExitStatus::InvalidInput;
  }
  const Args& args = std::get<Args>(outcome);
  if (args.list_models) return run_list_models(args, io);

  const auto prompt = acquire_prompt(args, io);
  if (!prompt) {
    // Unlike argument errors, prompt errors follow --json, since the output form is known by then.
    fail(io, output_form(args.json), "input", prompt.error());
    return ExitStatus::InvalidInput;
  }
  return run_mode(args, *prompt, io);
}

}  // namespace

int run(std::span<const std::string_view> arguments, std::optional<std::string_view> env_model, Io& io) {
  const ExitStatus status = parse_and_run(arguments, env_model, io);
  io.out.flush();
  // output_failure may be unset, in which case no loss is checked.
  const std::optional<std::string> lost = io.output_failure ? io.output_failure() : std::nullopt;
  if (!lost) return static_cast<int>(status);
  fail(io, OutputForm::Text, "", "écriture sur la sortie standard impossible : " + *lost);
  // A status that already says no (review, block, a failure) keeps saying it; only a success
  // whose output was lost becomes a failure.
  return static_cast<int>(status == ExitStatus::Ok ? ExitStatus::OutputLost : status);
}

}  // namespace quillstrand

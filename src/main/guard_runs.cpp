/*
 * Runs guard mode two ways: run_offline_guard hands the prompt straight to guard_offline, while
 * run_guard reads the rules once, stops on a rules block, otherwise picks a model, builds the
 * engine and lets guard_with combine that reading with the model's answer. Both build the same
 * policy and end in guard_out, which prints the report and returns 0, 10 or 20.
 */
#include "main/guard_runs.hpp"

#include "guard/guard_with.hpp"
#include "main/guard_output.hpp"
#include "main/model_choice.hpp"
#include "main/progress.hpp"

namespace quillstrand {
namespace {

// The policy carries the rule set of the two rule options and whether the source was cut, so a
// shortened prompt is judged as over the length limit.
GuardPolicy policy_for(const Args& args, const PromptText& prompt) {
  GuardPolicy policy;
  policy.rule_set = rule_set_from(args.legacy_rules, args.extended);
  policy.rest_unread = prompt.rest_unread;
  return policy;
}

}  // namespace

ExitStatus run_offline_guard(const Args& args, const PromptText& prompt, Io& io) {
  return guard_out(io, output_form(args.json), guard_offline(prompt.text, policy_for(args, prompt)));
}

ExitStatus run_guard(const Args& args, const PromptText& prompt, Io& io) {
  const OutputForm form = output_form(args.json);
  const GuardPolicy policy = policy_for(args, prompt);
  const std::string address = server_address(args);
  // The prompt is classified once, here: the steps below share this reading.
  RulesReading rules = read_rules(prompt.text, policy);
  // A rules block is final: no model is chosen and no request is sent.
  if (rules_block(rules.report)) return guard_out(io, form, *rules.report);

  const auto model = resolve_model(args, address);
  if (!model) {
    // A model that cannot be chosen still ends in a verdict, built from the failure text and the
    // rules report already read, never in the Ollama-unavailable status.
    return guard_out(io, form, guard_model_unavailable(prompt.text, policy, model.error().message, rules.report));
  }

  Quillstrand<Ollama> engine = build_engine(args, address, *model);
  Progress progress(io.err, progress_display(io), *model);
  engine.on_attempt = [&progress](std::uint32_t attempt, std::uint32_t limit) { progress.attempt(attempt, limit); };
  const GuardReport report = guard_with(prompt.text, policy, engine, std::move(rules));
  // Erased before guard_out writes, so the progress line never mixes with the verdict.
  progress.stop();
  return guard_out(io, form, report);
}

}  // namespace quillstrand

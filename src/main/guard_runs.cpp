// The two guard runs: rules only, and rules plus model.
#include "guard/guard_with.hpp"
#include "main/guard_output.hpp"
#include "main/model_choice.hpp"
#include "main/progress.hpp"
#include "main/runs.hpp"

namespace quillstrand {
namespace {

GuardPolicy policy_for(const Args& args, const PromptText& prompt) {
  GuardPolicy policy;
  policy.rule_set = rule_set_from(args.legacy_rules, args.extended);
  policy.rest_unread = prompt.rest_unread;
  return policy;
}

}  // namespace

int run_offline_guard(const Args& args, const PromptText& prompt, Io& io) {
  return guard_out(io, args.json, guard_offline(prompt.text, policy_for(args, prompt)));
}

int run_guard(const Args& args, const PromptText& prompt, Io& io) {
  const GuardPolicy policy = policy_for(args, prompt);
  const std::string address = server_address(args);
  // A rules block is final: no model is chosen and no request is sent.
  std::optional<GuardReport> rules = rules_report(prompt.text, policy);
  if (rules_block(rules)) return guard_out(io, args.json, *rules);

  const auto model = resolve_model(args, address);
  if (!model) return guard_out(io, args.json, guard_model_unavailable(prompt.text, policy, model.error().message));

  Quillstrand<Ollama> engine = build_engine(args, address, *model);
  Progress progress(io.err, io.stderr_is_terminal, *model);
  engine.on_attempt = [&progress](std::uint32_t attempt, std::uint32_t limit) { progress.attempt(attempt, limit); };
  const GuardReport report = guard_with(prompt.text, policy, engine);
  progress.stop();
  return guard_out(io, args.json, report);
}

}  // namespace quillstrand

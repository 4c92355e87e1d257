#include "main/offline_run.hpp"

#include "engine/offline.hpp"
#include "engine/offline_json.hpp"
#include "input/prepare.hpp"
#include "main/output.hpp"
#include "rules/classify.hpp"

namespace quillstrand {

ExitStatus run_offline(const Args& args, const PromptText& prompt, Io& io) {
  // Stripped but not bounded: without a model, the whole text is classified.
  const RuleSet rules = rule_set_from(args.legacy_rules, args.extended);
  const OfflineReport report =
      offline_report(classify_source(strip_blanks(prompt.text), rules, prompt.rest_unread), rules);
  if (output_form(args.json) == OutputForm::Json) {
    json_out(io, offline_report_json(report));
  } else {
    io.out << offline_text(report);
    io.out.flush();
  }
  return ExitStatus::Ok;
}

}  // namespace quillstrand

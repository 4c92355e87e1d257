/*
 * Runs the two modes that call the Ollama server directly. run_list_models prints the installed
 * names, one per line or as a JSON array; run_full_analysis resolves the model, builds the engine,
 * shows progress while analyze runs, then prints the report as text or JSON. Failures go through
 * fail with a short code and end in status 2, 3 or 4; success is 0.
 */
#include "main/model_runs.hpp"

#include "common/json.hpp"
#include "common/terminal.hpp"
#include "engine/report_json.hpp"
#include "main/model_choice.hpp"
#include "main/output.hpp"
#include "main/progress.hpp"
#include "main/report_text.hpp"

namespace quillstrand {
namespace {

// Input errors give status 2, backend errors 3, and both an unusable answer and a failed
// validation 4.
ExitStatus report_failure(Io& io, OutputForm form, const ForgeError& error) {
  switch (error.kind()) {
    case ForgeError::Kind::Input:
      fail(io, form, "input", describe(error));
      return ExitStatus::InvalidInput;
    case ForgeError::Kind::Backend:
      fail(io, form, "ollama", describe(error));
      return ExitStatus::OllamaUnavailable;
    case ForgeError::Kind::InvalidAnswer:
    case ForgeError::Kind::Validation:
      fail(io, form, "invalid_response", describe(error));
      return ExitStatus::InvalidAnswer;
  }
  // Reached only for a kind outside the enum, which is treated as an invalid answer.
  return ExitStatus::InvalidAnswer;
}

}  // namespace

ExitStatus run_list_models(const Args& args, Io& io) {
  const OutputForm form = output_form(args.json);
  // The list always gets its fixed budget; --timeout does not apply to it.
  const auto names = Ollama::list_models(server_address(args), MODEL_LIST_BUDGET);
  if (!names) {
    fail(io, form, "ollama_unavailable", describe(names.error()));
    return ExitStatus::OllamaUnavailable;
  }
  if (form == OutputForm::Json) {
    Record list = Record::array();
    for (const std::string& name : *names) list.push_back(name);
    json_out(io, list);
  } else {
    // Names come from the server, so each one is made terminal-safe before it is printed.
    for (const std::string& name : *names) io.out << terminal_line(name) << '\n';
    io.out.flush();
  }
  return ExitStatus::Ok;
}

ExitStatus run_full_analysis(const Args& args, const PromptText& prompt, Io& io) {
  const OutputForm form = output_form(args.json);
  const std::string address = server_address(args);
  const auto model = resolve_model(args, address);
  if (!model) {
    // Both failures end in status 3, but only a missing model gets the hint to pull one; a failed
    // list keeps the server's text. Both suggest --offline.
    if (model.error().kind == ModelChoiceFailure::Kind::NoModel) {
      fail(io, form, "no_model", "aucun modèle Ollama installé (ollama pull …) ; ou utilisez --offline");
    } else {
      fail(io, form, "ollama_unavailable", model.error().message + " ; essayez --offline");
    }
    return ExitStatus::OllamaUnavailable;
  }

  Quillstrand<Ollama> engine = build_engine(args, address, *model);
  Progress progress(io.err, progress_display(io), *model);
  engine.on_attempt = [&progress](std::uint32_t attempt, std::uint32_t limit) { progress.attempt(attempt, limit); };
  // The target is normalized only here, and rest_unread goes along so that a shortened source is
  // judged as over the length limit.
  const auto report = engine.analyze(prompt.text, TargetModels::normalize(args.target), prompt.rest_unread);
  // The progress line is erased before either the report or a failure is written.
  progress.stop();

  if (!report) return report_failure(io, form, report.error());
  if (form == OutputForm::Json) {
    json_out(io, report_json(*report));
  } else {
    print_report(io.out, *report);
  }
  return ExitStatus::Ok;
}

}  // namespace quillstrand

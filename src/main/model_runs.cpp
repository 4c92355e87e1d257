// The two runs that talk to the Ollama server directly: the model list and the full analysis.
#include "common/terminal.hpp"
#include "main/model_choice.hpp"
#include "main/output.hpp"
#include "main/progress.hpp"
#include "main/report_text.hpp"
#include "main/runs.hpp"

namespace quillstrand {
namespace {

constexpr int STATUS_OK = 0;
constexpr int STATUS_INVALID_INPUT = 2;
constexpr int STATUS_OLLAMA_UNAVAILABLE = 3;
constexpr int STATUS_INVALID_ANSWER = 4;

int report_failure(Io& io, bool json, const ForgeError& error) {
  switch (error.kind()) {
    case ForgeError::Kind::Input:
      fail(io, json, "input", describe(error));
      return STATUS_INVALID_INPUT;
    case ForgeError::Kind::Backend:
      fail(io, json, "ollama", describe(error));
      return STATUS_OLLAMA_UNAVAILABLE;
    case ForgeError::Kind::InvalidAnswer:
    case ForgeError::Kind::Validation:
      fail(io, json, "invalid_response", describe(error));
      return STATUS_INVALID_ANSWER;
  }
  return STATUS_INVALID_ANSWER;
}

}  // namespace

int run_list_models(const Args& args, Io& io) {
  const auto names = Ollama::list_models(server_address(args), MODEL_LIST_BUDGET);
  if (!names) {
    fail(io, args.json, "ollama_unavailable", describe(names.error()));
    return STATUS_OLLAMA_UNAVAILABLE;
  }
  if (args.json) {
    Record list = Record::array();
    for (const std::string& name : *names) list.push_back(name);
    json_out(io, list);
  } else {
    for (const std::string& name : *names) io.out << terminal_line(name) << '\n';
    io.out.flush();
  }
  return STATUS_OK;
}

int run_full_analysis(const Args& args, const PromptText& prompt, Io& io) {
  const std::string address = server_address(args);
  const auto model = resolve_model(args, address);
  if (!model) {
    if (model.error().kind == ModelChoiceFailure::Kind::NoModel) {
      fail(io, args.json, "no_model", "aucun modèle Ollama installé (ollama pull …) ; ou utilisez --offline");
    } else {
      fail(io, args.json, "ollama_unavailable", model.error().message + " ; essayez --offline");
    }
    return STATUS_OLLAMA_UNAVAILABLE;
  }

  Quillstrand<Ollama> engine = build_engine(args, address, *model);
  Progress progress(io.err, io.stderr_is_terminal, *model);
  engine.on_attempt = [&progress](std::uint32_t attempt, std::uint32_t limit) { progress.attempt(attempt, limit); };
  const auto report = engine.analyze(prompt.text, TargetModels::normalize(args.target), prompt.rest_unread);
  progress.stop();

  if (!report) return report_failure(io, args.json, report.error());
  if (args.json) {
    json_out(io, report_json(*report));
  } else {
    print_report(io.out, *report);
  }
  return STATUS_OK;
}

}  // namespace quillstrand

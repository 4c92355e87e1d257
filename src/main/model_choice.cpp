/*
 * Turns the command line into what a model run needs: the server address, the model name and a
 * configured engine. resolve_model asks the server for its list only when no model was named, and
 * its ModelChoiceFailure lets run_full_analysis and run_guard word each failure their own way.
 */
#include "main/model_choice.hpp"

#include <algorithm>

namespace quillstrand {

std::string server_address(const Args& args) { return args.host ? *args.host : default_host(); }

std::expected<std::string, ModelChoiceFailure> resolve_model(const Args& args, const std::string& address) {
  // A named model is taken as is, without asking the server.
  if (args.model) return *args.model;
  const auto names = Ollama::list_models(address, MODEL_LIST_BUDGET);
  // A failed list keeps the backend's error text; an empty list becomes NoModel.
  if (!names) return std::unexpected(ModelChoiceFailure{ModelChoiceFailure::Kind::ListFailed, describe(names.error())});
  auto picked = pick_default_model(*names);
  if (!picked) return std::unexpected(ModelChoiceFailure{ModelChoiceFailure::Kind::NoModel, "aucun modèle Ollama installé"});
  return std::move(*picked);
}

Quillstrand<Ollama> build_engine(const Args& args, const std::string& address, const std::string& model) {
  // Whole seconds, and never zero: a zero budget could not even connect.
  const std::uint64_t max_secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::nanoseconds::max()).count();
  const std::uint64_t secs = std::clamp<std::uint64_t>(args.timeout_secs, 1, max_secs);
  Ollama backend;
  backend.host = address;
  backend.model = model;
  backend.timeout = std::chrono::seconds(static_cast<std::int64_t>(secs));
  backend.num_predict = 1500;
  backend.num_ctx = std::nullopt;
  Quillstrand<Ollama> engine;
  engine.backend = std::move(backend);
  engine.retries = args.retries;
  engine.retry_delay = DEFAULT_RETRY_DELAY;
  engine.rules = rule_set_from(args.legacy_rules, args.extended);
  return engine;
}

}  // namespace quillstrand

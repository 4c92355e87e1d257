#pragma once
// The two steps the full analysis and guard mode share: choosing the model and building the engine.

#include <cstdint>
#include <expected>
#include <string>

#include "backend/ollama.hpp"
#include "engine/engine.hpp"
#include "main/args.hpp"

namespace quillstrand {

// The model list is always asked with this budget, whatever --timeout says.
inline constexpr std::chrono::seconds MODEL_LIST_BUDGET{10};

struct ModelChoiceFailure {
  enum class Kind : std::uint8_t { NoModel, ListFailed };
  Kind kind = Kind::NoModel;
  std::string message;  // "aucun modèle Ollama installé", or the model list's error text
};

// --host verbatim, else the backend's default address.
std::string server_address(const Args& args);

// --model (or QUILLSTRAND_MODEL) when given; otherwise the best installed model.
std::expected<std::string, ModelChoiceFailure> resolve_model(const Args& args, const std::string& address);

// The engine over an Ollama backend: --timeout in whole seconds (at least 1), 1500 tokens, the
// server's default context, --retries, a 0.5 s pause, and the rule set of the options.
Quillstrand<Ollama> build_engine(const Args& args, const std::string& address, const std::string& model);

}  // namespace quillstrand

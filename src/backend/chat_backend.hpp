#pragma once
// The engine's only view of a model server. `Quillstrand<B>` is parameterised by a type meeting
// this concept rather than holding a pointer to a base class: the program has one backend
// (`Ollama`), and tests plug in scripted fakes with no virtual calls and no allocation.

#include <concepts>
#include <expected>
#include <string>
#include <string_view>

#include "backend/backend_error.hpp"
#include "common/json_text.hpp"

namespace quillstrand {

// `chat(system, user, format)` sends one non-streamed chat request and gives the model's answer
// text unchanged, or the backend's error. `format` not null is a JSON schema the answer must follow;
// null asks only for "some JSON". `model_name()` names the model in use, for the run's metadata.
template <typename B>
concept ChatBackend = requires(B& backend, const B& const_backend, std::string_view system,
                               std::string_view user, const Json* format) {
  { backend.chat(system, user, format) } -> std::same_as<std::expected<std::string, BackendError>>;
  { const_backend.model_name() } -> std::convertible_to<std::string>;
};

}  // namespace quillstrand

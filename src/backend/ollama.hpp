#pragma once
// The program's whole knowledge of the Ollama server: where it is, which models it has, which one
// to use when the user names none, and how to ask a model for a JSON answer.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend_error.hpp"
#include "backend/chat_backend.hpp"
#include "backend/ollama_defaults.hpp"
#include "common/json_text.hpp"

namespace quillstrand {

// How much of a response body an error shows, in characters.
inline constexpr std::size_t BODY_EXCERPT_CHARS = 200;

// The backend record: a plain value built once by the front end and owned by the engine.
struct Ollama {
  std::string host;                      // "host:port", used to connect and as the Host header
  std::string model;                     // sent with every chat request
  std::optional<std::uint32_t> num_ctx;  // absent: the server's default context size
  std::chrono::nanoseconds timeout{std::chrono::seconds(120)};  // budget of each HTTP request
  std::uint32_t num_predict = 1500;      // most tokens the model may generate

  // The names of the installed models ("GET /api/tags"), in the server's order.
  static std::expected<std::vector<std::string>, BackendError> list_models(std::string_view host,
                                                                           std::chrono::nanoseconds budget);

  // One non-streamed chat ("POST /api/chat"): the model's answer text, unchanged. `format`
  // not null is a JSON schema the answer must follow; null asks for plain JSON mode.
  std::expected<std::string, BackendError> chat(std::string_view system, std::string_view user,
                                                const Json* format) const;

  std::string model_name() const { return model; }
};

static_assert(ChatBackend<Ollama>);

// The chat request body; every object in it, `format` included, has its keys in byte order.
Json request_body(const Ollama& backend, std::string_view system, std::string_view user, const Json* format);

}  // namespace quillstrand

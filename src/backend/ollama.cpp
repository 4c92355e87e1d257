#include "backend/ollama.hpp"

#include "backend/http_client.hpp"
#include "common/json.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

// The member `key` of an object, or null when `value` is no object or lacks it. Lookups only:
// a hostile body may nest deeply, and nothing here copies, compares or prints a parsed value.
const Json* member(const Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

const std::string* string_member(const Json& value, const char* key) {
  const Json* found = member(value, key);
  return found != nullptr && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// The start of a body for an error text, never cut inside a character.
std::string excerpt(std::string_view body) { return std::string(utf8_prefix(body, BODY_EXCERPT_CHARS)); }

Json message(std::string_view role, std::string_view content) {
  Json object = Json::object();
  object["role"] = std::string(role);
  object["content"] = std::string(content);
  return object;
}

// What a chat answer that is not a success says, once the detail is known.
BackendError chat_failure(std::uint16_t status, std::string detail, bool schema_sent) {
  // Ollama names the "format" field when it cannot use a schema; the engine then falls back to
  // plain JSON mode, which only makes sense if a schema was what it refused.
  if (status == 400 && schema_sent && detail.find("format") != std::string::npos) {
    return BackendError::schema_rejected(std::move(detail));
  }
  const bool retryable = status == 429 || status >= 500;
  return BackendError::http(status, std::move(detail), retryable);
}

}  // namespace

std::expected<std::vector<std::string>, BackendError> Ollama::list_models(std::string_view host,
                                                                          std::chrono::nanoseconds budget) {
  const auto response = http_request(host, "GET", "/api/tags", std::nullopt, budget);
  if (!response) return std::unexpected(response.error());
  if (response->status != 200) return std::unexpected(BackendError::http(response->status, excerpt(response->body), false));

  auto parsed = parse_json(response->body);
  if (!parsed) return std::unexpected(BackendError::bad_response(std::move(parsed.error())));
  std::vector<std::string> names;
  const Json* models = member(*parsed, "models");
  if (models == nullptr || !models->is_array()) return names;
  for (const Json& entry : *models) {
    if (const std::string* name = string_member(entry, "name")) names.push_back(*name);
  }
  return names;
}

Json request_body(const Ollama& backend, std::string_view system, std::string_view user, const Json* format) {
  Json options = Json::object();
  options["num_predict"] = backend.num_predict;
  options["temperature"] = 0;
  if (backend.num_ctx) options["num_ctx"] = *backend.num_ctx;

  Json body = Json::object();
  body["format"] = format ? *format : Json("json");
  body["messages"] = Json::array();
  body["messages"].push_back(message("system", system));
  body["messages"].push_back(message("user", user));
  body["model"] = backend.model;
  body["options"] = std::move(options);
  body["stream"] = false;
  return body;
}

std::expected<std::string, BackendError> Ollama::chat(std::string_view system, std::string_view user,
                                                      const Json* format) const {
  const std::string text = compact_json(request_body(*this, system, user, format));
  const auto response = http_request(host, "POST", "/api/chat", text, timeout);
  if (!response) return std::unexpected(response.error());

  // An unreadable body is reported through its excerpt, not the reader's text.
  const auto parsed = parse_json(response->body);
  if (!parsed) {
    if (response->status == 200) return std::unexpected(BackendError::bad_response(excerpt(response->body)));
    return std::unexpected(chat_failure(response->status, excerpt(response->body), format != nullptr));
  }
  // An "error" member is an error even with status 200.
  if (const std::string* error = string_member(*parsed, "error")) {
    return std::unexpected(chat_failure(response->status, *error, format != nullptr));
  }
  if (response->status != 200) {
    return std::unexpected(chat_failure(response->status, excerpt(response->body), format != nullptr));
  }
  const Json* reply = member(*parsed, "message");
  const std::string* content = reply != nullptr ? string_member(*reply, "content") : nullptr;
  if (content == nullptr) {
    return std::unexpected(BackendError::bad_response("champ message.content absent : " + excerpt(response->body)));
  }
  return *content;
}

}  // namespace quillstrand

#pragma once
// A chat backend that plays a fixed script of results and records every request, for engine tests.

#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/chat_backend.hpp"
#include "common/json.hpp"

namespace quillstrand::testing {

struct ChatCall {
  std::string system;
  std::string user;
  std::optional<Json> format;
};

struct ScriptedBackend {
  std::deque<std::expected<std::string, BackendError>> script;
  std::vector<ChatCall> calls;

  std::expected<std::string, BackendError> chat(std::string_view system, std::string_view user,
                                                const Json* format) {
    calls.push_back({std::string(system), std::string(user), format ? std::optional<Json>(*format) : std::nullopt});
    // Running past the script is a test fault; this error shows in the result.
    if (script.empty()) return std::unexpected(BackendError::bad_response("script épuisé"));
    auto next = std::move(script.front());
    script.pop_front();
    return next;
  }

  std::string model_name() const { return "fake-model:1b"; }
};

static_assert(ChatBackend<ScriptedBackend>);

}  // namespace quillstrand::testing

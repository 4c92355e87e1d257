#pragma once
// What the program assumes when the user does not say: the server's address and the model.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillstrand {

inline constexpr std::string_view DEFAULT_OLLAMA_HOST = "127.0.0.1:11434";

// The server address from OLLAMA_HOST, or "127.0.0.1:11434".
std::string default_host();

// The rules of default_host applied to the variable's raw value (nullopt: not set).
std::string host_from_env(std::optional<std::string_view> value);

// The model to use when the user names none: the best-ranked known model that is installed,
// else the first installed name that is not an embedding model; none when nothing fits.
std::optional<std::string> pick_default_model(std::span<const std::string> names);

}  // namespace quillstrand

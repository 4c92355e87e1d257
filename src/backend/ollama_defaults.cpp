#include "backend/ollama_defaults.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

constexpr std::string_view DEFAULT_PORT_SUFFIX = ":11434";
constexpr std::string_view HTTP_SCHEME = "http://";
constexpr std::string_view ANY_ADDRESS = "0.0.0.0";
constexpr std::string_view LOOPBACK = "127.0.0.1";

// Best first: models known to follow a JSON schema well at a size a workstation can run.
constexpr std::array<std::string_view, 9> PREFERRED_MODELS = {
    "qwen2.5:latest", "qwen2.5:7b",  "qwen2.5:14b",    "mistral-nemo:12b", "llama3.1:latest",
    "llama3.1:8b",    "mistral:latest", "phi4:14b", "hermes3:8b",
};

// Embedding models cannot chat; a name containing one of these is never picked by default.
constexpr std::array<std::string_view, 3> EMBEDDING_MARKERS = {"embed", "bge", "minilm"};

bool is_embedding_model(std::string_view name) {
  return std::any_of(EMBEDDING_MARKERS.begin(), EMBEDDING_MARKERS.end(),
                     [&](std::string_view marker) { return name.find(marker) != std::string_view::npos; });
}

}  // namespace

std::string host_from_env(std::optional<std::string_view> value) {
  if (!value || !is_valid_utf8(*value)) return std::string(DEFAULT_OLLAMA_HOST);
  std::string_view host = trim_white_space(*value);
  while (host.starts_with(HTTP_SCHEME)) host.remove_prefix(HTTP_SCHEME.size());
  while (host.ends_with('/')) host.remove_suffix(1);
  std::string result(host);
  // A server told to listen on every interface is reached through loopback.
  if (host == ANY_ADDRESS || host.starts_with(std::string(ANY_ADDRESS) + ":")) {
    result.replace(0, ANY_ADDRESS.size(), LOOPBACK);
  }
  if (result.empty()) return std::string(DEFAULT_OLLAMA_HOST);
  if (result.find(':') == std::string::npos) result += DEFAULT_PORT_SUFFIX;
  return result;
}

std::string default_host() {
  const char* value = std::getenv("OLLAMA_HOST");
  if (value == nullptr) return host_from_env(std::nullopt);
  return host_from_env(std::string_view(value));
}

std::optional<std::string> pick_default_model(std::span<const std::string> names) {
  for (const std::string_view preferred : PREFERRED_MODELS) {
    if (std::find(names.begin(), names.end(), preferred) != names.end()) return std::string(preferred);
  }
  const auto usable = std::find_if(names.begin(), names.end(), [](const std::string& name) { return !is_embedding_model(name); });
  if (usable == names.end()) return std::nullopt;
  return *usable;
}

}  // namespace quillstrand

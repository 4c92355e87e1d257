#pragma once
// The error of the whole backend: the HTTP client and the Ollama client.

#include <cstdint>
#include <string>

namespace quillstrand {

struct BackendError {
  enum class Kind : std::uint8_t { Unreachable, Timeout, Http, SchemaRejected, BadResponse };

  Kind kind = Kind::BadResponse;
  std::string text;        // Unreachable, SchemaRejected, BadResponse: the detail; Http: the body
  std::uint16_t status = 0;  // Http only
  bool retryable = false;    // Http only: status 429 or at least 500

  static BackendError unreachable(std::string text) { return {Kind::Unreachable, std::move(text), 0, false}; }
  static BackendError timeout() { return {Kind::Timeout, {}, 0, false}; }
  static BackendError http(std::uint16_t status, std::string body, bool retryable) {
    return {Kind::Http, std::move(body), status, retryable};
  }
  static BackendError schema_rejected(std::string text) { return {Kind::SchemaRejected, std::move(text), 0, false}; }
  static BackendError bad_response(std::string text) { return {Kind::BadResponse, std::move(text), 0, false}; }

  bool operator==(const BackendError&) const = default;
};

// The French display text: "Ollama injoignable : {}", "délai Ollama dépassé", "Ollama HTTP {} : {}",
// "format schéma refusé par Ollama : {}", "réponse Ollama illisible : {}".
std::string describe(const BackendError& error);

}  // namespace quillstrand

/*
 * Turns a BackendError into its French display text with a prefix chosen by kind; Timeout carries
 * no detail, and Http adds the status code.
 */
#include "backend/backend_error.hpp"

namespace quillstrand {

std::string describe(const BackendError& error) {
  switch (error.kind) {
    case BackendError::Kind::Unreachable: return "Ollama injoignable : " + error.text;
    case BackendError::Kind::Timeout: return "délai Ollama dépassé";
    case BackendError::Kind::Http: return "Ollama HTTP " + std::to_string(error.status) + " : " + error.text;
    case BackendError::Kind::SchemaRejected: return "format schéma refusé par Ollama : " + error.text;
    case BackendError::Kind::BadResponse: return "réponse Ollama illisible : " + error.text;
  }
  // Reached only for a kind outside the five enumerators.
  return error.text;
}

}  // namespace quillstrand

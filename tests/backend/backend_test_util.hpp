#pragma once
// One-line renderings of backend results, so that a table row states its whole expectation.

#include <expected>
#include <string>

#include "backend/backend_error.hpp"
#include "backend/http.hpp"

namespace quillstrand::test {

// "200 «body»" or "error: <display text>".
inline std::string show(const std::expected<HttpResponse, BackendError>& result) {
  if (!result) return "error: " + describe(result.error());
  return std::to_string(result->status) + " «" + result->body + "»";
}

// "ok «answer»" or "error: <display text>", with " (retryable)" for a retryable Http error.
inline std::string show(const std::expected<std::string, BackendError>& result) {
  if (result) return "ok «" + *result + "»";
  const BackendError& error = result.error();
  return "error: " + describe(error) + (error.retryable ? " (retryable)" : "");
}

}  // namespace quillstrand::test

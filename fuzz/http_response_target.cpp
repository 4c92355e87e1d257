// parse_http_response on any bytes: the parser must only ever return a response or one of its
// errors, never read outside the input, and always hand back UTF-8.
#include "backend/http.hpp"
#include "common/utf8.hpp"
#include "fuzz/input_text.hpp"
#include "fuzz/invariants.hpp"

namespace quillstrand::fuzz {
namespace {

constexpr std::string_view TARGET = "http_response";

}  // namespace

void fuzz_parse_http_response(Bytes data) {
  const std::string_view raw = as_text(data);
  const auto response = parse_http_response(raw);
  if (!response) {
    const BackendError& error = response.error();
    expect(error.kind == BackendError::Kind::BadResponse, TARGET, "parse errors are BadResponse");
    expect_known_error(error.text, {"en-têtes HTTP incomplets", "ligne de statut illisible", "bloc chunked tronqué"},
                       {"taille chunked illisible : \""}, TARGET);
    expect(is_valid_utf8(describe(error)), TARGET, "described error is UTF-8");
    return;
  }
  expect(raw.find("\r\n\r\n") != std::string_view::npos, TARGET, "a response needs the blank line");
  expect(is_valid_utf8(response->body), TARGET, "body is UTF-8");
}

}  // namespace quillstrand::fuzz

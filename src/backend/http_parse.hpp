#pragma once
// Reading a complete HTTP/1.1 response: status, headers, and the body, de-chunked.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "backend/backend_error.hpp"

namespace quillstrand {

// One exchange's result. Any status is a result here; the caller decides what a non-200 means.
struct HttpResponse {
  std::uint16_t status = 0;
  std::string body;  // de-chunked when chunked, then decoded from UTF-8 with U+FFFD replacements

  bool operator==(const HttpResponse&) const = default;
};

// The complete raw response (status line included) as status and body. Never fails on content it
// can read: only missing headers, an unreadable status line and broken chunked framing are errors.
// Linear in the input and free of recursion, whatever the input.
std::expected<HttpResponse, BackendError> parse_http_response(std::string_view raw);

}  // namespace quillstrand

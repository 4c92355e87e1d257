#pragma once
// A minimal HTTP/1.1 client for the local model server: one request per connection, no TLS, no
// keep-alive, no redirects. It reads until the server closes the connection (or the budget runs
// out, or the response passes MAX_RESPONSE_BYTES) and parses the whole response at once.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "backend/backend_error.hpp"
#include "backend/http_parse.hpp"

namespace quillstrand {

// Connect time-out: the smaller of the budget and this.
inline constexpr std::chrono::seconds MAX_CONNECT_TIMEOUT{5};
// Write time-out of the socket.
inline constexpr std::chrono::seconds WRITE_TIMEOUT{30};
// Read time-out of the socket: how often, at the latest, the budget is checked while waiting.
inline constexpr std::chrono::milliseconds READ_TIMEOUT{500};
// Size of the one read buffer.
inline constexpr std::size_t READ_BUFFER_BYTES = 16384;
// Most bytes one response may hold, head included. Far above any real answer (a chat answer is at
// most num_predict = 1,500 tokens, a model list a few kilobytes per model), yet bounded: a server
// streaming at loopback speed would otherwise fill the memory long before the budget ends.
inline constexpr std::size_t MAX_RESPONSE_BYTES = std::size_t{64} << 20;

// `seconds` as a budget, saturating at the largest representable duration (about 292 years) so
// that any whole number of seconds a user types is a valid budget.
std::chrono::nanoseconds budget_from_secs(std::uint64_t seconds);

// The exact request bytes: request line, Host, Content-Type, Accept, Content-Length, Connection,
// blank line, body (absent counts as empty).
std::string request_text(std::string_view address, std::string_view method, std::string_view path,
                         std::optional<std::string_view> body);

// One exchange with `address` ("host:port", also the Host header). `budget` covers everything
// from the call on — resolution, connect, write and read — measured on a monotonic clock; a
// server that keeps the connection open ends in Timeout at most about 0.5 s after it is spent.
// A response growing past MAX_RESPONSE_BYTES ends at once in BadResponse ("réponse trop
// volumineuse (plus de 64 Mio)"). The socket is closed on every path out.
std::expected<HttpResponse, BackendError> http_request(std::string_view address, std::string_view method,
                                                       std::string_view path, std::optional<std::string_view> body,
                                                       std::chrono::nanoseconds budget);

}  // namespace quillstrand

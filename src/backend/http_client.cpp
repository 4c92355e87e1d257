/*
 * Carries out one HTTP exchange with the model server over a fresh TCP connection. It connects
 * with a capped time-out, sets the socket time-outs, writes the text from request_text, reads
 * until the server closes, then hands the bytes to parse_http_response. One start time taken
 * before connecting bounds every stage, and socket failures are mapped into BackendError kinds.
 */
#include <array>
#include <utility>

#include "backend/http_client.hpp"
#include "backend/socket.hpp"

namespace quillstrand {
namespace {

using std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

// Where a connection attempt failed, in the backend's terms.
BackendError connect_error(std::string_view address, const NetError& error) {
  const std::string where(address);
  switch (error.kind) {
    // A connect time-out becomes a plain Timeout, without the address.
    case NetError::Kind::TimedOut: return BackendError::timeout();
    case NetError::Kind::NoAddress: return BackendError::unreachable(where + " : aucune adresse");
    // A failed socket option says nothing about reachability, so it is reported as BadResponse
    // with the socket's text.
    case NetError::Kind::Option: return BackendError::bad_response(error.text);
    default: return BackendError::unreachable(where + " : " + error.text);
  }
}

std::string too_large_text() {
  // The shift turns bytes into mebibytes: 64 << 20 gives back 64.
  return "réponse trop volumineuse (plus de " + std::to_string(MAX_RESPONSE_BYTES >> 20) + " Mio)";
}

// Everything the server sends until it closes the connection. The buffer grows only while the
// budget lasts and never past MAX_RESPONSE_BYTES, whatever a hostile server sends.
std::expected<std::string, BackendError> read_to_end(TcpConnection& connection, Clock::time_point start,
                                                     nanoseconds budget) {
  std::array<char, READ_BUFFER_BYTES> buffer{};
  std::string response;
  for (;;) {
    // Checked before every read, Retry included, so a connection that stays open but silent still
    // ends in Timeout once the budget is spent.
    if (Clock::now() - start >= budget) return std::unexpected(BackendError::timeout());
    const auto read = connection.read_some(buffer);
    if (!read) return std::unexpected(BackendError::bad_response(read.error().text));
    switch (read->status) {
      case ReadResult::Status::Retry: continue;
      case ReadResult::Status::Closed: return response;
      case ReadResult::Status::Data:
        // Written as a subtraction so it cannot overflow: response.size() never exceeds
        // MAX_RESPONSE_BYTES, so the right side never wraps.
        if (read->size > MAX_RESPONSE_BYTES - response.size()) {
          return std::unexpected(BackendError::bad_response(too_large_text()));
        }
        response.append(buffer.data(), read->size);
        break;
    }
  }
}

}  // namespace

nanoseconds budget_from_secs(std::uint64_t seconds) {
  constexpr auto max_secs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(nanoseconds::max()).count());
  // max_secs is nanoseconds::max() in whole seconds; a count at or above it would overflow when
  // converted, so it saturates instead.
  if (seconds >= max_secs) return nanoseconds::max();
  return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(seconds));
}

std::string request_text(std::string_view address, std::string_view method, std::string_view path,
                         std::optional<std::string_view> body) {
  // An absent body sends Content-Length: 0 and no payload.
  const std::string_view payload = body.value_or(std::string_view{});
  std::string text;
  // 160 bytes cover the fixed header text and the length digits.
  text.reserve(160 + address.size() + path.size() + payload.size());
  text.append(method).append(" ").append(path).append(" HTTP/1.1\r\n");
  text.append("Host: ").append(address).append("\r\n");
  text.append("Content-Type: application/json\r\n");
  text.append("Accept: application/json\r\n");
  text.append("Content-Length: ").append(std::to_string(payload.size())).append("\r\n");
  text.append("Connection: close\r\n\r\n");
  text.append(payload);
  return text;
}

namespace {

// The raw response bytes of one exchange; the connection is closed when this returns.
std::expected<std::string, BackendError> exchange(std::string_view address, std::string_view method,
                                                  std::string_view path, std::optional<std::string_view> body,
                                                  nanoseconds budget) {
  const Clock::time_point start = Clock::now();
  // With a 2 s budget the connect time-out is 2 s; with 120 s it is MAX_CONNECT_TIMEOUT, 5 s.
  auto connection = TcpConnection::open(address, std::min<nanoseconds>(budget, MAX_CONNECT_TIMEOUT));
  if (!connection) return std::unexpected(connect_error(address, connection.error()));
  // READ_TIMEOUT keeps each read short so that read_to_end can test the budget between reads.
  if (auto set = connection->set_timeouts(WRITE_TIMEOUT, READ_TIMEOUT); !set) {
    return std::unexpected(BackendError::bad_response(set.error().text));
  }
  if (auto written = connection->write_all(request_text(address, method, path, body)); !written) {
    return std::unexpected(BackendError::unreachable(written.error().text));
  }
  // start was taken before connecting, so reading gets only what resolution, connect and write
  // left of the budget.
  return read_to_end(*connection, start, budget);
}

}  // namespace

std::expected<HttpResponse, BackendError> http_request(std::string_view address, std::string_view method,
                                                       std::string_view path, std::optional<std::string_view> body,
                                                       nanoseconds budget) {
  const auto raw = exchange(address, method, path, body, budget);
  if (!raw) return std::unexpected(raw.error());
  return parse_http_response(*raw);
}

}  // namespace quillstrand

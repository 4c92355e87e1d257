/*
 * Parses a complete raw HTTP/1.1 response in one pass. It finds the blank line that ends the head,
 * decodes the head lossily as UTF-8, splits it into lines, reads the status code from the first
 * line and scans the rest for chunked transfer coding. A chunked body is reassembled by
 * decode_chunked, and either body is then decoded as UTF-8 with replacements. Every failure is a
 * BadResponse.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "backend/http_parse.hpp"
#include "common/quoted.hpp"
#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

constexpr std::string_view HEADER_END = "\r\n\r\n";
constexpr std::string_view CRLF = "\r\n";

BackendError truncated_chunk() { return BackendError::bad_response("bloc chunked tronqué"); }

// The pieces of a well-formed UTF-8 line between runs of White_Space.
std::vector<std::string_view> split_white_space(std::string_view line) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0, start = 0;
  bool in_piece = false;
  while (pos < line.size()) {
    const std::size_t here = pos;
    // next_char moves pos past one character, so here..pos spans it; a piece runs from its first
    // non-blank character up to the next blank.
    const bool blank = is_white_space(next_char(line, pos));
    if (blank && in_piece) pieces.push_back(line.substr(start, here - start));
    if (!blank && !in_piece) start = here;
    in_piece = !blank;
  }
  if (in_piece) pieces.push_back(line.substr(start));
  return pieces;
}

int digit_value(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  // A letter counts only when the base allows it: 'a' is 10, so in base 10 it gives -1.
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// An optional '+', then one or more digits of `base`, nothing else, at most `max`.
std::optional<std::uint64_t> read_unsigned(std::string_view text, unsigned base, std::uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = digit_value(c, base);
    if (digit < 0) return std::nullopt;
    // Overflow is tested before multiplying: with max 65535, value 6553 and digit 6 give
    // (65535-6)/10 = 6552, so 65536 is refused while 65535 passes.
    if (value > (max - static_cast<std::uint64_t>(digit)) / base) return std::nullopt;
    value = value * base + static_cast<std::uint64_t>(digit);
  }
  return value;
}

// The head's lines, split at LF, a CR directly before each LF dropped with it.
std::vector<std::string_view> split_lines(std::string_view head) {
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const std::size_t lf = head.find('\n');
    std::string_view line = head.substr(0, lf);
    // Only a CR right before an LF is dropped; a last line with no LF keeps its CR.
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    head.remove_prefix(lf + 1);
  }
  return lines;
}

std::optional<std::uint16_t> read_status(std::string_view status_line) {
  const auto pieces = split_white_space(status_line);
  // The code is the second white-space-separated piece, as in "HTTP/1.1 404 Not Found"; the reason
  // phrase may be absent.
  if (pieces.size() < 2) return std::nullopt;
  // Any code up to 65535 is accepted, 999 included.
  const auto status = read_unsigned(pieces[1], 10, UINT16_MAX);
  if (!status) return std::nullopt;
  return static_cast<std::uint16_t>(*status);
}

bool is_chunked(std::span<const std::string_view> header_lines) {
  return std::any_of(header_lines.begin(), header_lines.end(), [](std::string_view line) {
    std::string lower(line);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // Lower-casing is ASCII only; a Transfer-Encoding line mentioning chunked anywhere counts, as
    // in "Transfer-Encoding: gzip, chunked".
    return lower.starts_with("transfer-encoding:") && lower.find("chunked") != std::string::npos;
  });
}

// Chunked transfer coding: size line (hex, extensions after ';' dropped), data, two bytes assumed
// to be CR LF, until a zero size. Trailers after the zero-size line are ignored.
std::expected<std::string, BackendError> decode_chunked(std::string_view rest) {
  std::string out;
  for (;;) {
    const std::size_t line_end = rest.find(CRLF);
    if (line_end == std::string_view::npos) return std::unexpected(truncated_chunk());
    // The size line is made valid UTF-8 first, so trim_white_space and quoted see well-formed
    // text.
    const std::string size_line = lossy_utf8(rest.substr(0, line_end));
    const std::string_view size_text = trim_white_space(std::string_view(size_line).substr(0, size_line.find(';')));
    const auto size = read_unsigned(size_text, 16, UINT64_MAX);
    if (!size) return std::unexpected(BackendError::bad_response("taille chunked illisible : " + quoted(size_text)));
    rest.remove_prefix(line_end + CRLF.size());
    if (*size == 0) return out;
    // Compared before the cast, so a size beyond what remains, or beyond size_t, is refused as
    // truncation.
    if (rest.size() < *size) return std::unexpected(truncated_chunk());
    const auto data_size = static_cast<std::size_t>(*size);
    out.append(rest.substr(0, data_size));
    // Skips the two bytes after the data without checking them, and no more than remain; a body
    // ending right after its data leaves rest empty, and the next pass reports truncation.
    rest.remove_prefix(data_size + std::min<std::size_t>(2, rest.size() - data_size));
  }
}

}  // namespace

std::expected<HttpResponse, BackendError> parse_http_response(std::string_view raw) {
  const std::size_t head_end = raw.find(HEADER_END);
  if (head_end == std::string_view::npos) return std::unexpected(BackendError::bad_response("en-têtes HTTP incomplets"));
  const std::string head = lossy_utf8(raw.substr(0, head_end));
  const std::string_view raw_body = raw.substr(head_end + HEADER_END.size());

  const auto lines = split_lines(head);
  if (lines.empty()) return std::unexpected(BackendError::bad_response("ligne de statut illisible"));
  const auto status = read_status(lines.front());
  if (!status) return std::unexpected(BackendError::bad_response("ligne de statut illisible"));

  // The status line is excluded from the scan; without chunked coding everything after the blank
  // line is the body, since Content-Length is never read.
  if (!is_chunked(std::span(lines).subspan(1))) return HttpResponse{*status, lossy_utf8(raw_body)};
  auto body = decode_chunked(raw_body);
  if (!body) return std::unexpected(std::move(body.error()));
  return HttpResponse{*status, lossy_utf8(*body)};
}

}  // namespace quillstrand

/*
 * Builds the raw bytes of HTTP replies for hostile-server tests. A head is the status line, CR
 * LF-ended header lines and a blank line. Bodies come from repetition helpers or from the shared
 * tags and chat body builders. ok() joins a Content-Length head and its body into one raw Reply.
 */
#include "hostile/hostile_replies.hpp"

#include <cstdio>

#include "ollama_bodies.hpp"

namespace quillstrand::test::hostile {

// chat() wraps this answer in a chat body.
const std::string GOOD_ANSWER = R"({"score": 72, "risk_level": "benign", "copy_safe": true,
  "summary": "Demande claire mais sans longueur précisée.",
  "issues": [{"type": "tip", "text": "La longueur n'est pas précisée.", "fix": "Indiquer 5 à 8 lignes."}],
  "optimized": "Rédige un résumé du rapport annuel en 5 à 8 lignes.",
  "unsafe_fragments": [], "target_model": "any"})";

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  // Reserving once keeps multi-megabyte outputs from reallocating on every append.
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string nested(std::string_view open, std::string_view close, std::size_t depth) {
  // This is the inner form with an empty middle: nested("[", "]", 2) gives "[[]]".
  return nested(open, "", close, depth);
}

std::string nested(std::string_view open, std::string_view inner, std::string_view close, std::size_t depth) {
  return repeated(open, depth) + std::string(inner) + repeated(close, depth);
}

std::string head(std::string_view status_line, std::initializer_list<std::string_view> headers) {
  std::string out(status_line);
  out += "\r\n";
  for (const std::string_view header : headers) out.append(header).append("\r\n");
  // The final CR LF is the blank line that ends the head, so head("X") gives "X\r\n\r\n".
  return out + "\r\n";
}

std::string ok_head(std::size_t body_bytes) {
  // Counts body bytes only, which is why ok() passes body.size() rather than the head plus body.
  const std::string length = "Content-Length: " + std::to_string(body_bytes);
  return head("HTTP/1.1 200 OK",
              {"Content-Type: application/json; charset=utf-8", "Date: Tue, 14 Jan 2025 09:30:00 GMT", length});
}

std::string chunk(std::string_view data) {
  char size[32];
  // Writes lowercase hex with no prefix, so 26 bytes become "1a". 32 chars hold any size_t.
  std::snprintf(size, sizeof size, "%zx", data.size());
  return std::string(size) + "\r\n" + std::string(data) + "\r\n";
}

std::string chunked_head() {
  return head("HTTP/1.1 200 OK", {"Content-Type: application/json; charset=utf-8", "Transfer-Encoding: chunked"});
}

std::string tags(std::vector<std::string> names) { return tags_body(names); }

std::string chat(std::string_view content) { return chat_body("hostile:latest", content); }

Reply ok(std::string body) { return Reply::raw(ok_head(body.size()) + body); }

}  // namespace quillstrand::test::hostile

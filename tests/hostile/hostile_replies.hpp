#pragma once
// Building blocks for scripting hostile servers with the Ollama test double: raw heads, chunks,
// deep nesting and huge bodies, generated in memory so that nothing large lives in the tree.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ollama_double.hpp"

namespace quillstrand::test::hostile {

// A model's answer the validator accepts (score 72, benign).
extern const std::string GOOD_ANSWER;

// `piece` written `times` times.
std::string repeated(std::string_view piece, std::size_t times);

// `open` written `depth` times, then `close` written `depth` times: "[[[…]]]".
std::string nested(std::string_view open, std::string_view close, std::size_t depth);
// The same with `inner` between the two halves: {"a":{"a":0}}.
std::string nested(std::string_view open, std::string_view inner, std::string_view close, std::size_t depth);

// The status line, each of `headers` as its own line, then the blank line; CR LF line ends.
std::string head(std::string_view status_line, std::initializer_list<std::string_view> headers = {});

// "HTTP/1.1 200 OK", the server's own headers and a Content-Length of `body_bytes`, blank line.
std::string ok_head(std::size_t body_bytes);

// One chunk of chunked transfer coding: size in hexadecimal, CR LF, the data, CR LF.
std::string chunk(std::string_view data);

// "HTTP/1.1 200 OK" with Transfer-Encoding: chunked, then the blank line.
std::string chunked_head();

// A /api/tags body listing `names`, shaped as the real server writes it.
std::string tags(std::vector<std::string> names);

// A /api/chat body whose answer text is `content`, shaped as the real server writes it.
std::string chat(std::string_view content);

// `body` after ok_head, as one reply.
Reply ok(std::string body);

}  // namespace quillstrand::test::hostile

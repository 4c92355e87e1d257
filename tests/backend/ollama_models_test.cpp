/*
 * Tests Ollama::list_models against the server double. The client sends a bodyless GET to
 * /api/tags and returns the model names in server order, or a BackendError. A local show renders
 * either outcome as one line, so each case compares a single string.
 */
#include <gtest/gtest.h>

#include "backend/ollama.hpp"
#include "support/ollama_bodies.hpp"
#include "support/loopback_ports.hpp"
#include "support/ollama_double.hpp"

namespace quillstrand {
namespace {

using namespace std::chrono_literals;
using test::OllamaDouble;
using test::Reply;

// Errors read as error: text, plus (retryable) when the flag is set.
std::string show(const std::expected<std::vector<std::string>, BackendError>& result) {
  if (!result) return "error: " + describe(result.error()) + (result.error().retryable ? " (retryable)" : "");
  std::string text = "[";
  // A comma is added only once text holds more than the opening bracket. An empty name still adds
  // its comma, which is why a kept empty string shows as a trailing comma.
  for (const std::string& name : *result) text += (text.size() > 1 ? "," : "") + name;
  return text + "]";
}

TEST(ListModels, AsksForTheTags) {
  OllamaDouble server;
  const std::vector<std::string> installed = {"qwen2.5:latest"};
  server.push(test::tags_reply(installed));
  EXPECT_EQ(show(Ollama::list_models(server.address(), 10s)), "[qwen2.5:latest]");
  ASSERT_EQ(server.request_count(), 1u);
  // Content-Length 0 is sent even though there is no body.
  EXPECT_EQ(server.requests()[0].raw, "GET /api/tags HTTP/1.1\r\nHost: " + server.address() +
                                          "\r\nContent-Type: application/json\r\nAccept: application/json\r\n"
                                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST(ListModels, NamesInServerOrder) {
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back("model-" + std::to_string(i) + ":latest");
  std::string many_expected = "[";
  for (const auto& name : many) many_expected += (many_expected.size() > 1 ? "," : "") + name;
  many_expected += "]";
  const std::vector<std::string> three = {"nomic-embed-text:latest", "llama3.1:8b", "qwen2.5:14b"};

  // Reading tolerates odd shapes. Anything but an object with a models array yields an empty list,
  // entries without a string name are skipped, an empty-string name is kept, and deep nesting
  // inside an entry does no harm. A non-success status yields the whole body as detail, cut to 200
  // characters, and none of these errors is marked retryable, not even 503.
  const struct {
    std::string name;
    Reply reply;
    std::string expected;
  } cases[] = {
      {"realistic list", test::tags_reply(three), "[nomic-embed-text:latest,llama3.1:8b,qwen2.5:14b]"},
      {"long list, chunked", test::tags_reply(many), many_expected},
      {"empty install", Reply::plain(200, R"({"models":[]})"), "[]"},
      {"no models member", Reply::plain(200, "{}"), "[]"},
      {"models not an array", Reply::plain(200, R"({"models":{"name":"x"}})"), "[]"},
      {"body is an array", Reply::plain(200, R"([{"name":"x"}])"), "[]"},
      {"entries without a string name skipped",
       Reply::plain(200, R"({"models":[{"name":1},{"model":"m"},"s",null,{"name":"ok:latest"},{"name":""}]})"),
       "[ok:latest,]"},
      {"deep nesting inside an entry",
       Reply::plain(200, R"({"models":[{"name":"a","details":)" + std::string(100'000, '[') +
                             std::string(100'000, ']') + "}]}"),
       "[a]"},
      {"error status, not retryable even when 503", test::error_reply(503, test::SERVER_BUSY),
       "error: Ollama HTTP 503 : {\"error\":\"" + std::string(test::SERVER_BUSY) + "\"}"},
      {"404", Reply::plain(404, "404 page not found"), "error: Ollama HTTP 404 : 404 page not found"},
      {"excerpt of the body", Reply::plain(500, std::string(250, 'z')), "error: Ollama HTTP 500 : " + std::string(200, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OllamaDouble server;
    server.push(c.reply);
    EXPECT_EQ(show(Ollama::list_models(server.address(), 10s)), c.expected);
  }
}

// Bodies that are empty, not JSON, cut short or 100,000 unclosed brackets give BadResponse, and
// the text holds the JSON reader's parse error wording.
TEST(ListModels, UnreadableJsonGivesTheReadersText) {
  const std::string bodies[] = {"", "not json", R"({"models":[)", std::string(100'000, '[')};
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 20));
    OllamaDouble server;
    server.push(Reply::plain(200, body));
    const auto result = Ollama::list_models(server.address(), 10s);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, BackendError::Kind::BadResponse);
    EXPECT_NE(result.error().text.find("parse error"), std::string::npos) << result.error().text;
  }
}

// A refused connection keeps its Unreachable kind through list_models.
TEST(ListModels, TransportErrorsPassThrough) {
  test::RefusingPort closed;
  const auto result = Ollama::list_models(closed.address(), 2s);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, BackendError::Kind::Unreachable);
}

}  // namespace
}  // namespace quillstrand

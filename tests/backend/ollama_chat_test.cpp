/*
 * Tests the Ollama chat backend. They cover the exact JSON that request_body builds, the bytes
 * chat sends, and how each kind of reply maps to content or to a BackendError. backend_for points
 * an Ollama value at a server double with a fixed model and a 5 s timeout. Replies come from
 * helpers that shape chat answers and error bodies. Results are compared as one rendered line with
 * an ok or error prefix.
 */
#include <gtest/gtest.h>

#include "backend/http.hpp"
#include "backend/ollama.hpp"
#include "backend_test_util.hpp"
#include "schema/answer_schema.hpp"
#include "support/ollama_bodies.hpp"
#include "support/loopback_ports.hpp"
#include "support/ollama_double.hpp"
#include "common/json.hpp"

namespace quillstrand {
namespace {

using namespace std::chrono_literals;
using test::OllamaDouble;
using test::Reply;
using test::show;

constexpr std::string_view MODEL = "qwen2.5:7b";

Ollama backend_for(std::string host) {
  Ollama backend;
  backend.host = std::move(host);
  backend.model = std::string(MODEL);
  backend.timeout = 5s;
  return backend;
}

// Keys and the required array both list b before a. The expected body sorts object keys but keeps
// the array order, so ["b","a"] goes out unchanged.
Json small_schema() {
  return Json::parse(
      R"({"type":"object","required":["b","a"],"properties":{"b":{"type":"string"},"a":{"type":"integer","minimum":0}}})");
}

// The body is compact JSON whose object keys are sorted by byte at every depth, so format,
// messages, model, options and stream appear in that order. With no schema, format is the string
// json. temperature is 0 here. num_predict is 1500 when not set and is written even when it is 0.
// num_ctx appears only when it is set.
TEST(RequestBody, CompactTextWithKeysInByteOrder) {
  Ollama with_ctx = backend_for("127.0.0.1:11434");
  with_ctx.num_ctx = 8192;
  Ollama no_tokens = backend_for("127.0.0.1:11434");
  no_tokens.num_predict = 0;
  const std::string system = "Tu es \"strict\".\nRéponds en JSON.";
  const std::string user = "a<b>&c\t\x01\x7F/€";
  const std::string messages =
      R"("messages":[{"content":"Tu es \"strict\".\nRéponds en JSON.","role":"system"},)"
      R"({"content":"a<b>&c\t\u0001)" "\x7F" R"(/€","role":"user"}])";

  const struct {
    std::string name;
    Ollama backend;
    std::optional<Json> format;
    std::string expected;
  } cases[] = {
      {"json mode", backend_for("127.0.0.1:11434"), std::nullopt,
       R"({"format":"json",)" + messages +
           R"(,"model":"qwen2.5:7b","options":{"num_predict":1500,"temperature":0},"stream":false})"},
      {"schema, sorted at every depth", backend_for("127.0.0.1:11434"), small_schema(),
       R"({"format":{"properties":{"a":{"minimum":0,"type":"integer"},"b":{"type":"string"}},"required":["b","a"],"type":"object"},)" +
           messages + R"(,"model":"qwen2.5:7b","options":{"num_predict":1500,"temperature":0},"stream":false})"},
      {"context size when present", with_ctx, std::nullopt,
       R"({"format":"json",)" + messages +
           R"(,"model":"qwen2.5:7b","options":{"num_ctx":8192,"num_predict":1500,"temperature":0},"stream":false})"},
      {"zero tokens is still written", no_tokens, std::nullopt,
       R"({"format":"json",)" + messages +
           R"(,"model":"qwen2.5:7b","options":{"num_predict":0,"temperature":0},"stream":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A null format pointer selects JSON mode.
    EXPECT_EQ(compact_json(request_body(c.backend, system, user, c.format ? &*c.format : nullptr)), c.expected);
  }
}

// chat must POST exactly the compact body that request_body builds, under the same header template
// as http_request. The checks on the sent text show that the ollama_schema result goes out as the
// format object, with no maxLength keyword in it.
TEST(Chat, SendsTheCompactBodyWithTheAnswerSchema) {
  OllamaDouble server;
  server.push(test::chat_reply(MODEL, R"({"score":80})"));
  const Ollama backend = backend_for(server.address());
  const std::string system = "You are a prompt reviewer.\nAnswer with JSON only.";
  const std::string user = "Cible : claude\nPrompt :\n« Résume ce texte »";

  const Json schema = ollama_schema();
  EXPECT_EQ(show(backend.chat(system, user, &schema)), R"(ok «{"score":80}»)");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string body = compact_json(request_body(backend, system, user, &schema));
  EXPECT_EQ(requests[0].raw, "POST /api/chat HTTP/1.1\r\nHost: " + server.address() +
                                 "\r\nContent-Type: application/json\r\nAccept: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  const std::string_view sent = requests[0].body();
  EXPECT_TRUE(sent.starts_with(R"({"format":{)")) << sent;
  EXPECT_EQ(sent.find("maxLength"), std::string_view::npos);
  EXPECT_NE(sent.find(R"("messages":[{"content":)" + json_string(system) + R"(,"role":"system"},{"content":)" +
                      json_string(user) + R"(,"role":"user"}],)"),
            std::string_view::npos);
  EXPECT_TRUE(sent.ends_with(R"(,"model":"qwen2.5:7b","options":{"num_predict":1500,"temperature":0},"stream":false})"))
      << sent;
}

// deep(2) is [[]]. At 100,000 levels, these bodies show how reading a reply copes with very deep
// nesting.
std::string deep(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(Chat, ResultForEachKindOfAnswer) {
  // 5000 w characters make this reply much longer than the short answers.
  const std::string long_answer = R"({"rewrite":")" + std::string(5000, 'w') + R"("})";
  // 300 plain x characters, longer than the 200-character excerpt, so a kept-whole error text
  // stands out.
  const std::string accents(300, 'x');
  std::string euros = "a";
  // 1 + 250 × 3 = 751 bytes. The excerpt is a plus 199 euro signs, 200 characters, so the cut
  // falls between characters.
  for (int i = 0; i < 250; ++i) euros += "€";
  std::string euros_excerpt = "a";
  for (int i = 0; i < 199; ++i) euros_excerpt += "€";
  std::string e_acute, e_acute_200;
  for (int i = 0; i < 300; ++i) e_acute += "é";
  // 200 é is 400 bytes, so the excerpt counts characters, not bytes.
  for (int i = 0; i < 200; ++i) e_acute_200 += "é";
  const std::string bad = "error: réponse Ollama illisible : ";

  // A 200 reply yields message.content untouched. A string error member wins at any status, is
  // kept whole, and is marked retryable only for the 429 and 5xx cases here. A 400 whose text
  // contains a lower-case format becomes a schema refusal only when a schema was sent. Other
  // failures carry an excerpt of the body: after the missing-field text when the JSON parsed,
  // directly after the unreadable-response prefix for a 200 that did not parse, and as the HTTP
  // detail for other statuses.
  const struct {
    std::string name;
    Reply reply;
    bool schema;
    std::string expected;
  } cases[] = {
      // Success: the content, untouched.
      {"answer", test::chat_reply(MODEL, R"({"a":1})"), true, R"(ok «{"a":1}»)"},
      {"no trimming", test::chat_reply(MODEL, "  {\"a\":1}\n"), false, "ok «  {\"a\":1}\n»"},
      {"Go escapes decoded", test::chat_reply(MODEL, "<b> & </b> \u2028"), true, "ok «<b> & </b> \u2028»"},
      {"chunked long answer", test::chat_reply(MODEL, long_answer), true, "ok «" + long_answer + "»"},
      {"null error member ignored", Reply::plain(200, R"({"error":null,"message":{"content":"x"}})"), true, "ok «x»"},
      {"invalid UTF-8 inside the content", Reply::plain(200, "{\"message\":{\"content\":\"a\xFFz\"}}"), true,
       "ok «a\uFFFDz»"},
      {"deep value beside the content", Reply::plain(200, R"({"message":{"content":"ok"},"x":)" + deep(100'000) + "}"),
       true, "ok «ok»"},
      // Error member: the detail, whole, whatever the status.
      {"500 retryable", test::error_reply(500, test::RUNNER_STOPPED), true,
       "error: Ollama HTTP 500 : " + std::string(test::RUNNER_STOPPED) + " (retryable)"},
      {"503 busy", test::error_reply(503, test::SERVER_BUSY), true,
       "error: Ollama HTTP 503 : " + std::string(test::SERVER_BUSY) + " (retryable)"},
      {"429 retryable", test::error_reply(429, "too many"), false, "error: Ollama HTTP 429 : too many (retryable)"},
      {"404 not retryable", test::error_reply(404, test::model_not_found("qwen2.5:7b")), true,
       "error: Ollama HTTP 404 : model 'qwen2.5:7b' not found"},
      {"499 not retryable", test::error_reply(499, "x"), true, "error: Ollama HTTP 499 : x"},
      {"error with status 200", Reply::plain(200, R"({"error":"late failure","message":{"content":"x"}})"), true,
       "error: Ollama HTTP 200 : late failure"},
      {"long error text kept whole", test::error_reply(500, accents), true,
       "error: Ollama HTTP 500 : " + accents + " (retryable)"},
      // The schema refused.
      {"400 naming format, schema sent", test::error_reply(400, test::SCHEMA_REFUSED), true,
       "error: format schéma refusé par Ollama : " + std::string(test::SCHEMA_REFUSED)},
      {"400 naming format, json mode", test::error_reply(400, test::SCHEMA_REFUSED), false,
       "error: Ollama HTTP 400 : " + std::string(test::SCHEMA_REFUSED)},
      {"400 without the word", test::error_reply(400, "invalid options"), true, "error: Ollama HTTP 400 : invalid options"},
      {"400 with Format capitalised", test::error_reply(400, "bad Format"), true, "error: Ollama HTTP 400 : bad Format"},
      {"500 naming format", test::error_reply(500, "format failed"), true, "error: Ollama HTTP 500 : format failed (retryable)"},
      {"400 text body naming format", Reply::plain(400, "bad format"), true, "error: format schéma refusé par Ollama : bad format"},
      // Not JSON, or JSON without the answer.
      {"200 not JSON", Reply::plain(200, "oops"), true, bad + "oops"},
      {"200 empty body", Reply::plain(200, ""), true, bad},
      {"502 not JSON", Reply::plain(502, "<html>Bad Gateway</html>"), true,
       "error: Ollama HTTP 502 : <html>Bad Gateway</html> (retryable)"},
      {"403 empty body", Reply::plain(403, ""), true, "error: Ollama HTTP 403 : "},
      {"500 non-string error", Reply::plain(500, R"({"error":5})"), true, R"(error: Ollama HTTP 500 : {"error":5} (retryable))"},
      {"content not a string", Reply::plain(200, R"({"message": {"content": 5}})"), true,
       bad + R"(champ message.content absent : {"message": {"content": 5}})"},
      {"no message", Reply::plain(200, "{}"), true, bad + "champ message.content absent : {}"},
      {"message not an object", Reply::plain(200, R"({"message":"hi"})"), true,
       bad + R"(champ message.content absent : {"message":"hi"})"},
      {"array body", Reply::plain(200, "[]"), true, bad + "champ message.content absent : []"},
      {"deep array body", Reply::plain(200, deep(100'000)), true,
       bad + "champ message.content absent : " + std::string(200, '[')},
      {"deep unclosed body", Reply::plain(200, std::string(100'000, '[')), true, bad + std::string(200, '[')},
      // Excerpts: 200 characters, never cut inside one.
      {"excerpt of two-byte characters", Reply::plain(200, e_acute), true, bad + e_acute_200},
      {"excerpt of three-byte characters", Reply::plain(500, euros), true,
       "error: Ollama HTTP 500 : " + euros_excerpt + " (retryable)"},
      {"excerpt after replacement", Reply::plain(200, std::string(300, '\xFF')), true, [] {
         // Each of the 300 invalid bytes is replaced first. The excerpt then takes 200 replacement
         // characters, so the expected text is built in a loop.
         std::string text = "error: réponse Ollama illisible : ";
         for (int i = 0; i < 200; ++i) text += "\uFFFD";
         return text;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OllamaDouble server;
    server.push(c.reply);
    // The schema lives in this optional for the whole call, so the pointer passed to chat stays
    // valid.
    const std::optional<Json> format = c.schema ? std::optional<Json>(small_schema()) : std::nullopt;
    const std::string result = show(backend_for(server.address()).chat("system", "user", format ? &*format : nullptr));
    // Long expectations are compared as a boolean, so a failure prints only the first 300 bytes of
    // the result.
    if (c.expected.size() > 300) {
      EXPECT_TRUE(result == c.expected) << result.substr(0, 300);
    } else {
      EXPECT_EQ(result, c.expected);
    }
  }
}

// Transport errors reach the caller of chat with their kind and text. A refused connection is
// Unreachable, a reply left open past a 1 s timeout gives the time-out error, and a silent close
// gives the incomplete-headers error. The last two are served in turn by the same double.
TEST(Chat, TransportErrorsPassThrough) {
  test::RefusingPort closed;
  const auto refused = backend_for(closed.address()).chat("s", "u", nullptr);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, BackendError::Kind::Unreachable);
  EXPECT_TRUE(describe(refused.error()).starts_with("Ollama injoignable : " + closed.address() + " : "));

  OllamaDouble server;
  server.push(test::chat_reply(MODEL, "{}").then_keep_open());
  Ollama slow = backend_for(server.address());
  slow.timeout = 1s;
  EXPECT_EQ(show(slow.chat("s", "u", nullptr)), "error: délai Ollama dépassé");

  server.push(Reply::close_silently());
  EXPECT_EQ(show(backend_for(server.address()).chat("s", "u", nullptr)),
            "error: réponse Ollama illisible : en-têtes HTTP incomplets");
}

TEST(Chat, ModelNameIsTheModelField) {
  EXPECT_EQ(backend_for("h:1").model_name(), MODEL);
}

}  // namespace
}  // namespace quillstrand

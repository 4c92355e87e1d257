/*
 * Checks the test double of the model HTTP server. The reply builders are checked for the exact
 * bytes they put on the wire, and the body helpers for the JSON they produce. The tests also cover
 * a scripted queue served one reply per request in push order, with every request recorded, and a
 * server destroyed while a scripted pause is still running.
 */
#include <gtest/gtest.h>

#include <future>

#include "backend/http.hpp"
#include "support/ollama_bodies.hpp"
#include "support/ollama_double.hpp"

namespace quillstrand::test {
namespace {

using namespace std::chrono_literals;

// Joins the bytes of every step and drops any pauses between them, so the framing can be compared
// as one string.
std::string bytes_of(const Reply& reply) {
  std::string all;
  for (const Step& step : reply.steps) all += step.bytes;
  return all;
}

// A body of 2048 bytes is sent with a Content-Length header. At 2049 bytes the reply switches to
// chunked encoding, sent as a single chunk.
TEST(OllamaDoubleReply, FramesJsonLikeGosServer) {
  const std::string at_limit(2048, 'a');
  const std::string over_limit(2049, 'b');
  EXPECT_EQ(bytes_of(Reply::json(200, at_limit)),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\n"
            "Date: Tue, 14 Jan 2025 09:30:00 GMT\r\nContent-Length: 2048\r\n\r\n" + at_limit);
  // The chunk size is hexadecimal: 2049 is 0x801, so the one chunk of 2049 'b' bytes is headed
  // "801".
  EXPECT_EQ(bytes_of(Reply::json(404, over_limit)),
            "HTTP/1.1 404 Not Found\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\n"
            "Transfer-Encoding: chunked\r\nDate: Tue, 14 Jan 2025 09:30:00 GMT\r\n\r\n801\r\n" + over_limit +
                "\r\n0\r\n\r\n");
  // Chunks of at most 2 bytes over "abcde" give sizes 2, 2 and 1, followed by the zero-size
  // terminating chunk.
  EXPECT_EQ(bytes_of(Reply::chunked(200, "abcde", 2, {})),
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n2\r\ncd\r\n1\r\ne\r\n0\r\n\r\n");
}

TEST(OllamaDoubleBodies, ShapedLikeTheRealServer) {
  EXPECT_EQ(chat_body("qwen2.5:7b", "a<b & \"c\""),
            R"({"model":"qwen2.5:7b","created_at":"2025-01-14T09:30:12.503927441Z",)"
            R"("message":{"role":"assistant","content":"a\u003cb \u0026 \"c\""},"done":true,"done_reason":"stop",)"
            R"("total_duration":8204861327,"load_duration":21638792,"prompt_eval_count":1412,)"
            R"("prompt_eval_duration":1360153000,"eval_count":318,"eval_duration":6819527000})");
  EXPECT_EQ(error_body(model_not_found("x")), R"({"error":"model 'x' not found"})");
  const std::vector<std::string> names = {"qwen2.5:latest"};
  const std::string tags = tags_body(names);
  EXPECT_TRUE(tags.starts_with(R"({"models":[{"name":"qwen2.5:latest","model":"qwen2.5:latest","modified_at":")"))
      << tags;
  EXPECT_NE(tags.find(R"(,"details":{"parent_model":"","format":"gguf","family":"qwen2",)"), std::string::npos) << tags;
  // An empty list of names still yields an object holding an empty "models" array.
  EXPECT_EQ(tags_body({}), R"({"models":[]})");
}

// Only two replies are queued, so the third request gets a 500. Waiting for three served requests
// first makes sure the record holds all of them before it is read.
TEST(OllamaDouble, ServesTheQueueInOrderAndRecordsArrivals) {
  OllamaDouble server;
  server.push({error_reply(503, SERVER_BUSY), Reply::plain(200, "second").after(50ms)});
  const auto first = http_request(server.address(), "GET", "/a", std::nullopt, 2s);
  const auto second = http_request(server.address(), "POST", "/b", "xyz", 2s);
  const auto unscripted = http_request(server.address(), "GET", "/c", std::nullopt, 2s);
  ASSERT_TRUE(first && second && unscripted);
  EXPECT_EQ(first->status, 503);
  EXPECT_EQ(second->body, "second");
  EXPECT_EQ(unscripted->status, 500);
  ASSERT_TRUE(server.wait_until_served(3, 2000ms));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].request_line(), "GET /a HTTP/1.1");
  EXPECT_EQ(requests[1].request_line(), "POST /b HTTP/1.1");
  EXPECT_EQ(requests[1].body(), "xyz");
  EXPECT_LE(requests[0].arrived_at, requests[1].arrived_at);
  EXPECT_LE(requests[1].arrived_at, requests[2].arrived_at);
}

TEST(OllamaDouble, StopsPromptlyWhileHoldingAConnection) {
  auto server = std::make_unique<OllamaDouble>();
  // The pause of 60 seconds is far longer than the client's 200 ms timeout, so the connection is
  // still held when the reset runs.
  server->push(Reply::stay_silent().after(60'000ms));
  // The client gives up; the double is still in its pause when it is destroyed.
  EXPECT_FALSE(http_request(server->address(), "GET", "/", std::nullopt, 200ms).has_value());
  // The reset runs on another thread so the test can cap its wait at 10 seconds instead of hanging
  // inside the destructor.
  auto stopped = std::async(std::launch::async, [&] { server.reset(); });
  EXPECT_EQ(stopped.wait_for(10s), std::future_status::ready) << "the destructor waited for the pause";
}

}  // namespace
}  // namespace quillstrand::test

/*
 * Exercises http_request against a local server double, which records each raw request and answers
 * with replies pushed beforehand, and against loopback ports that refuse or stall. The tests pin
 * down the exact request bytes and show that the reply is read until the server closes and then
 * parsed. They also show that one time budget covers connecting and reading, and ends in the
 * time-out error. Address-splitting errors and the saturating budget_from_secs are checked too.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/http.hpp"
#include "backend_test_util.hpp"
#include "support/loopback_ports.hpp"
#include "support/ollama_double.hpp"

namespace quillstrand {
namespace {

using namespace std::chrono_literals;
using test::Milliseconds;
using test::OllamaDouble;
using test::Reply;
using test::show;
using Clock = std::chrono::steady_clock;

// Slack on top of a budget before a Timeout counts as late: the specified half second of read
// time-out plus room for a loaded machine.
constexpr auto LATE = 1500ms;

// Builds the exact bytes the client must send. The header order is fixed, Host is the server's own
// address and Content-Length is the body's byte count. A GET with no body is expected with
// Content-Length 0 and nothing after the blank line.
std::string expected_request(const OllamaDouble& server, std::string_view method, std::string_view path,
                             std::string_view body) {
  return std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: " + server.address() +
         "\r\nContent-Type: application/json\r\nAccept: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

TEST(HttpRequest, WritesExactlyTheRequestTemplate) {
  OllamaDouble server;
  // Two replies are pushed, one for each request below, in order.
  server.push({Reply::plain(200, "{}"), Reply::plain(200, "{}")});
  // The body is 22 characters but 25 bytes, since é takes two bytes and the dash takes three in
  // UTF-8.
  const std::string body = R"({"prompt":"café — ok"})";

  EXPECT_EQ(show(http_request(server.address(), "GET", "/api/tags", std::nullopt, 2s)), "200 «{}»");
  EXPECT_EQ(show(http_request(server.address(), "POST", "/api/chat", body, 2s)), "200 «{}»");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].raw, expected_request(server, "GET", "/api/tags", ""));
  EXPECT_EQ(requests[1].raw, expected_request(server, "POST", "/api/chat", body));
  // Content-Length counts bytes, not characters.
  EXPECT_NE(requests[1].raw.find("Content-Length: 25\r\n"), std::string::npos);
}

// Every case gets a fresh server. A 404 comes back as a value, not an error. Chunked and trickled
// replies are reassembled, and a 3,000,000-byte body arrives whole. A close before any byte or in
// the middle of a chunk yields the parser's errors.
TEST(HttpRequest, ReadsWhatTheServerSendsUntilItCloses) {
  const std::string big(3'000'000, 'x');
  const struct {
    std::string name;
    Reply reply;
    std::string expected;
  } cases[] = {
      {"plain", Reply::plain(200, "hello"), "200 «hello»"},
      {"error status is a result", Reply::plain(404, R"({"error":"model 'x' not found"})"),
       R"(404 «{"error":"model 'x' not found"}»)"},
      {"chunked in small chunks", Reply::chunked(200, "bonjour à tous", 3), "200 «bonjour à tous»"},
      {"larger than the read buffer", Reply::plain(200, big), "200 «" + big + "»"},
      {"trickled byte by byte", Reply::chunked(200, "lent", 1).trickled(1ms), "200 «lent»"},
      {"after a pause", Reply::plain(200, "late").after(300ms), "200 «late»"},
      {"closed without a byte", Reply::close_silently(), "error: réponse Ollama illisible : en-têtes HTTP incomplets"},
      {"truncated chunked body", Reply::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc"),
       "error: réponse Ollama illisible : bloc chunked tronqué"},
      {"invalid UTF-8", Reply::plain(200, "a\xFFz"), "200 «a\uFFFDz»"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OllamaDouble server;
    server.push(c.reply);
    const std::string result = show(http_request(server.address(), "GET", "/api/tags", std::nullopt, 5s));
    // A 3 MB mismatch would flood the log through EXPECT_EQ, so long results are compared as a
    // boolean and only their size is printed.
    if (c.expected.size() > 200) {
      EXPECT_TRUE(result == c.expected) << "result of " << result.size() << " bytes";
    } else {
      EXPECT_EQ(result, c.expected);
    }
  }
}

// Each reply keeps the connection open past 1 s: a complete answer with no close, silence, or a
// body trickled in 200 ms steps. The time-out error must come no sooner than the budget and before
// budget plus LATE. In the trickle case every single wait is short, so the budget bounds the whole
// exchange.
TEST(HttpRequest, BudgetEndsAConnectionThatStaysOpen) {
  const struct {
    std::string name;
    Reply reply;
  } cases[] = {
      {"complete answer, connection kept open", Reply::plain(200, "{}").then_keep_open()},
      {"nothing sent", Reply::stay_silent()},
      {"trickle slower than the budget", Reply::plain(200, R"({"models":[]})").trickled(200ms)},
  };
  const auto budget = 1s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OllamaDouble server;
    server.push(c.reply);
    const auto start = Clock::now();
    const auto result = http_request(server.address(), "GET", "/api/tags", std::nullopt, budget);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(show(result), "error: délai Ollama dépassé");
    EXPECT_GE(elapsed, budget);
    EXPECT_LT(elapsed, budget + LATE);
  }
}

// A zero budget times out even though the server has an answer ready.
TEST(HttpRequest, ZeroBudgetTimesOut) {
  OllamaDouble server;
  server.push(Reply::plain(200, "{}"));
  EXPECT_EQ(show(http_request(server.address(), "GET", "/api/tags", std::nullopt, 0s)), "error: délai Ollama dépassé");
}

// Connecting to the stalled port must also end within the budget, with the same time-out error.
TEST(HttpRequest, ConnectTimeOutIsBoundedByTheBudget) {
  test::StalledPort stalled;
  const auto budget = 1s;
  const auto start = Clock::now();
  const auto result = http_request(stalled.address(), "GET", "/api/tags", std::nullopt, budget);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(show(result), "error: délai Ollama dépassé");
  EXPECT_GE(elapsed, budget);
  EXPECT_LT(elapsed, budget + LATE);
}

// A refused connection is Unreachable, and its text is the address followed by a system message.
// Only the prefix is compared, and the rest just has to be non-empty.
TEST(HttpRequest, RefusedConnectionNamesTheAddress) {
  test::RefusingPort closed;
  const auto result = http_request(closed.address(), "GET", "/api/tags", std::nullopt, 2s);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, BackendError::Kind::Unreachable);
  const std::string prefix = "Ollama injoignable : " + closed.address() + " : ";
  const std::string text = describe(result.error());
  EXPECT_TRUE(text.starts_with(prefix)) << text;
  EXPECT_GT(text.size(), prefix.size()) << "the system's text is missing";
}

TEST(HttpRequest, ResetInTheMiddleIsAnUnreadableResponse) {
  OllamaDouble server;
  // The reply stops inside a header name and the connection is reset. This is reported as
  // BadResponse, not Unreachable.
  server.push(Reply::raw("HTTP/1.1 200 OK\r\nContent-Le").then_reset());
  const auto result = http_request(server.address(), "GET", "/api/tags", std::nullopt, 2s);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, BackendError::Kind::BadResponse) << describe(result.error());
}

// Splitting host from port requires a port after the colon, brackets around IPv6 literals, a port
// within 16 bits (99999 is not) and a non-empty host.
TEST(HttpRequest, AddressesThatDoNotSplitAreUnreachable) {
  const struct {
    std::string address, expected;
  } cases[] = {
      {"127.0.0.1", "Ollama injoignable : 127.0.0.1 : port absent"},
      {"::1", "Ollama injoignable : ::1 : adresse IPv6 sans crochets"},
      {"::1:11434", "Ollama injoignable : ::1:11434 : adresse IPv6 sans crochets"},
      {"[::1]", "Ollama injoignable : [::1] : port absent"},
      {"127.0.0.1:99999", "Ollama injoignable : 127.0.0.1:99999 : port invalide"},
      {":11434", "Ollama injoignable : :11434 : hôte absent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto result = http_request(c.address, "GET", "/api/tags", std::nullopt, 1s);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(describe(result.error()), c.expected);
  }
}

// The double is expected to throw runtime_error when there is no IPv6 loopback, and the test then
// skips instead of failing.
TEST(HttpRequest, BracketedIpv6LiteralWithPortConnects) {
  std::unique_ptr<OllamaDouble> server;
  try {
    server = std::make_unique<OllamaDouble>(test::Loopback::V6);
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  server->push(Reply::plain(200, "v6"));
  EXPECT_EQ(show(http_request(server->address(), "GET", "/api/tags", std::nullopt, 2s)), "200 «v6»");
  ASSERT_EQ(server->request_count(), 1u);
  // The Host header keeps the brackets, as the address was given.
  EXPECT_NE(server->requests()[0].raw.find("\r\nHost: [::1]:"), std::string::npos);
}

// UINT64_MAX seconds cannot fit in a 64-bit nanosecond count, so it must clamp to nanoseconds::max
// rather than wrap. 9,000,000,000 s is 9e18 ns, still under the signed 64-bit limit of about
// 9.22e18, so it has to convert to something larger than 120 s.
TEST(BudgetFromSecs, SaturatesInsteadOfOverflowing) {
  EXPECT_EQ(budget_from_secs(0), 0s);
  EXPECT_EQ(budget_from_secs(120), 120s);
  EXPECT_EQ(budget_from_secs(UINT64_MAX), std::chrono::nanoseconds::max());
  EXPECT_GT(budget_from_secs(9'000'000'000ULL), budget_from_secs(120));
}

}  // namespace
}  // namespace quillstrand

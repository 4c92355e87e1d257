/*
 * Tests how parse_http_response turns raw response bytes into a status and body, or into an
 * unreadable-response error. Each TEST builds a list of Case values and hands it to check, which
 * parses every raw string and compares the rendered result with the expected text. The groups
 * cover where the head ends, the status line, plain bodies, detecting chunked coding, chunk
 * decoding, how unreadable chunk sizes are quoted, and a long run of chunks. The chunked helper
 * prepends a fixed 200 head that declares chunked coding, so those cases supply only the framed
 * body.
 */
#include <gtest/gtest.h>

#include "backend/http.hpp"
#include "backend_test_util.hpp"

namespace quillstrand {
namespace {

using test::show;
using namespace std::string_literals;

constexpr std::string_view OK_HEAD = "HTTP/1.1 200 OK\r\n";
// This head ends in the blank line, so whatever follows it is parsed as the chunked body.
constexpr std::string_view CHUNKED_HEAD = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

std::string chunked(std::string_view raw_body) { return std::string(CHUNKED_HEAD) + std::string(raw_body); }

// One input and its expectation. name only labels failures, and expected is the rendered result
// text.
struct Case {
  std::string name;
  std::string raw;
  std::string expected;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // All cases share one EXPECT line, so the trace is what tells a maintainer which case failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(parse_http_response(c.raw)), c.expected);
  }
}

// Without a CRLF CRLF separator, parsing fails before the status line is read. A pair of bare LFs
// does not count, and three bytes are too few to hold it. When the separator comes first, the head
// is empty, so the status-line check is what fails.
TEST(ParseHttpResponse, HeaderBlockMustEnd) {
  check({
      {"nothing at all", "", "error: réponse Ollama illisible : en-têtes HTTP incomplets"},
      {"shorter than the separator", "\r\n\r", "error: réponse Ollama illisible : en-têtes HTTP incomplets"},
      {"status line only", "HTTP/1.1 200 OK\r\n", "error: réponse Ollama illisible : en-têtes HTTP incomplets"},
      {"bare LF separator", "HTTP/1.1 200 OK\n\nbody", "error: réponse Ollama illisible : en-têtes HTTP incomplets"},
      {"separator alone is an empty head", "\r\n\r\nbody", "error: réponse Ollama illisible : ligne de statut illisible"},
      {"empty body", "HTTP/1.1 200 OK\r\n\r\n", "200 «»"},
  });
}

// A code may have one leading plus and leading zeros, and may be surrounded by any Unicode white
// space. Its value must lie within 0..65535, as 65535 passes and 65536 fails. A minus sign, two
// plus signs, non-ASCII digits, a letter or a missing code all give the status-line error. The
// protocol token is not checked, and the reason phrase may hold any bytes.
TEST(ParseHttpResponse, StatusLine) {
  const std::string bad = "error: réponse Ollama illisible : ligne de statut illisible";
  check({
      {"ordinary", "HTTP/1.1 200 OK\r\n\r\nhello", "200 «hello»"},
      {"plus sign", "HTTP/1.1 +404 Not Found\r\n\r\n", "404 «»"},
      {"no reason phrase", "HTTP/1.1 503\r\n\r\n", "503 «»"},
      {"largest status", "HTTP/1.1 65535 X\r\n\r\n", "65535 «»"},
      {"zero", "HTTP/1.1 0 X\r\n\r\n", "0 «»"},
      {"leading zeros", "HTTP/1.1 000200 OK\r\n\r\n", "200 «»"},
      {"protocol not checked", "SPDY/9 201 Created\r\n\r\n", "201 «»"},
      {"HTTP/1.0 accepted", "HTTP/1.0 200\r\n\r\n", "200 «»"},
      {"unicode white space between pieces", "  HTTP/1.1\t\u00A0200\u3000OK\r\n\r\n", "200 «»"},
      {"invalid UTF-8 in the reason", "HTTP/1.1 200 \xFF\xFE\r\n\r\nok", "200 «ok»"},
      {"too large", "HTTP/1.1 99999 X\r\n\r\n", bad},
      {"just over u16", "HTTP/1.1 65536 X\r\n\r\n", bad},
      {"many digits", "HTTP/1.1 123456789012345678901234567890 X\r\n\r\n", bad},
      {"one word", "HTTP/1.1\r\n\r\n", bad},
      {"white space only", " \t \r\n\r\n", bad},
      {"minus sign", "HTTP/1.1 -200 X\r\n\r\n", bad},
      {"plus alone", "HTTP/1.1 + X\r\n\r\n", bad},
      {"two plus signs", "HTTP/1.1 ++200 X\r\n\r\n", bad},
      {"letter inside", "HTTP/1.1 2O0 OK\r\n\r\n", bad},
      {"non-ASCII digits", "HTTP/1.1 \u0662\u0660\u0660 OK\r\n\r\n", bad},
      {"empty first line", "\r\nHTTP/1.1 200 OK\r\n\r\n", bad},
  });
}

// The body is every byte after the first separator. Content-Length is ignored whether it is
// smaller or larger, later blank lines stay in the body and NUL bytes survive. Ill-formed UTF-8
// becomes U+FFFD, with one replacement per byte in the surrogate case.
TEST(ParseHttpResponse, PlainBodyIsEverythingAfterTheHead) {
  check({
      {"content-length ignored when smaller", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", "200 «hello»"},
      {"content-length ignored when larger", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nhi", "200 «hi»"},
      {"a second blank line stays in the body", "HTTP/1.1 200 OK\r\n\r\n\r\n\r\nx", "200 «\r\n\r\nx»"},
      {"NUL bytes kept", "HTTP/1.1 200 OK\r\n\r\na\0b"s, "200 «a\0b»"s},
      {"invalid UTF-8 replaced", "HTTP/1.1 200 OK\r\n\r\nA\xFF" "B\xC3", "200 «A\uFFFDB\uFFFD»"},
      {"surrogate encoding replaced", "HTTP/1.1 200 OK\r\n\r\n\xED\xA0\x80", "200 «\uFFFD\uFFFD\uFFFD»"},
  });
}

// Chunked decoding starts only when a header line begins exactly with Transfer-Encoding, in any
// case, followed directly by the colon, and chunked is among its comma-separated values. LF-only
// header lines are accepted. A space before the colon or at the line start, another coding on its
// own, or the words inside another header's value leave the framing as a plain body.
TEST(ParseHttpResponse, ChunkedIsRecognisedOnlyByTheExactHeaderName) {
  // Decoded, this is just hello, so a missed detection shows up as the raw framing in the body.
  const std::string framed = "5\r\nhello\r\n0\r\n\r\n";
  check({
      {"usual spelling", chunked(framed), "200 «hello»"},
      {"upper case", "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: CHUNKED\r\n\r\n" + framed, "200 «hello»"},
      {"no space after the colon", "HTTP/1.1 200 OK\r\nTransfer-Encoding:chunked\r\n\r\n" + framed, "200 «hello»"},
      {"among other codings", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + framed, "200 «hello»"},
      {"after other headers", "HTTP/1.1 200 OK\r\nDate: x\r\nTransfer-Encoding: chunked\r\n\r\n" + framed, "200 «hello»"},
      {"LF-only header lines", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\r\n\r\n" + framed, "200 «hello»"},
      {"space before the colon", "HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\n\r\n" + framed, "200 «" + framed + "»"},
      {"leading space", "HTTP/1.1 200 OK\r\n Transfer-Encoding: chunked\r\n\r\n" + framed, "200 «" + framed + "»"},
      {"other coding only", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n" + framed, "200 «" + framed + "»"},
      {"word in another header", "HTTP/1.1 200 OK\r\nX-Note: transfer-encoding: chunked\r\n\r\n" + framed, "200 «" + framed + "»"},
      {"status line is not a header", "transfer-encoding: chunked\r\n\r\n" + framed, "error: réponse Ollama illisible : ligne de statut illisible"},
  });
}

// A size line is hex and may have a plus, leading zeros, surrounding white space and a ;extension.
// Exactly that many bytes are taken, the next two bytes are skipped without being checked, and
// decoding stops at the zero-size line, so trailers and anything after are ignored. Bytes are
// joined before UTF-8 repair, which is why a character split over two chunks comes back whole.
// Running out of input at any point gives the truncated error, including a size that parses but
// far exceeds the data.
TEST(ParseHttpResponse, ChunkedDecoding) {
  const std::string truncated = "error: réponse Ollama illisible : bloc chunked tronqué";
  check({
      {"one chunk", chunked("5\r\nhello\r\n0\r\n\r\n"), "200 «hello»"},
      {"several chunks", chunked("3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"), "200 «abcde»"},
      {"extension dropped", chunked("5;name=x\r\nhello\r\n0\r\n\r\n"), "200 «hello»"},
      {"spaces around the size", chunked(" 1A \r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n"), "200 «abcdefghijklmnopqrstuvwxyz»"},
      {"upper and lower hex", chunked("a\r\n0123456789\r\nA\r\nabcdefghij\r\n0\r\n\r\n"), "200 «0123456789abcdefghij»"},
      {"plus sign", chunked("+5\r\nhello\r\n0\r\n\r\n"), "200 «hello»"},
      {"leading zeros", chunked("0005\r\nhello\r\n0000\r\n\r\n"), "200 «hello»"},
      {"trailers ignored", chunked("5\r\nhello\r\n0\r\nX-Trailer: y\r\n\r\ngarbage"), "200 «hello»"},
      {"zero line without final CRLF", chunked("5\r\nhello\r\n0\r\n"), "200 «hello»"},
      {"empty body", chunked("0\r\n\r\n"), "200 «»"},
      {"two bytes after data skipped whatever they are", chunked("5\r\nhelloXX0\r\n\r\n"), "200 «hello»"},
      {"data may hold CR LF", chunked("4\r\na\r\nb\r\n0\r\n\r\n"), "200 «a\r\nb»"},
      {"multi-byte character split across chunks", chunked("1\r\n\xC3\r\n1\r\n\xA9\r\n0\r\n\r\n"), "200 «é»"},
      {"invalid UTF-8 after decoding", chunked("2\r\n\xFF!\r\n0\r\n\r\n"), "200 «\uFFFD!»"},
      {"nothing after the head", chunked(""), truncated},
      {"size line without CRLF", chunked("5"), truncated},
      {"fewer bytes than announced", chunked("5\r\nhel"), truncated},
      {"no zero-size line", chunked("5\r\nhello\r\n"), truncated},
      {"data runs to the end", chunked("5\r\nhello"), truncated},
      {"huge size", chunked("FFFFFFFFFFFFFFFF\r\nabc\r\n0\r\n\r\n"), truncated},
  });
}

// The error quotes the size line trimmed at both ends, without its extension. Quote, backslash,
// tab and control characters are escaped, and invalid UTF-8 is replaced. A minus sign, a 0x prefix
// and 17 hex digits all fail here, whereas 16 F digits parse and then fail as truncated. In the
// last case the quoted line is the second size line, the one that failed.
TEST(ParseHttpResponse, UnreadableChunkSizeIsQuoted) {
  check({
      {"letters", chunked("zz\r\n"), R"(error: réponse Ollama illisible : taille chunked illisible : "zz")"},
      {"empty", chunked("\r\nhello\r\n"), R"(error: réponse Ollama illisible : taille chunked illisible : "")"},
      {"only an extension", chunked(";x\r\n"), R"(error: réponse Ollama illisible : taille chunked illisible : "")"},
      {"negative", chunked("-5\r\nhello\r\n0\r\n\r\n"), R"(error: réponse Ollama illisible : taille chunked illisible : "-5")"},
      {"hex prefix", chunked("0x5\r\nhello\r\n0\r\n\r\n"), R"(error: réponse Ollama illisible : taille chunked illisible : "0x5")"},
      {"overflows 64 bits", chunked("10000000000000000\r\n"),
       R"(error: réponse Ollama illisible : taille chunked illisible : "10000000000000000")"},
      {"trimmed, inner white space kept", chunked("  5 5\t\r\n"), R"(error: réponse Ollama illisible : taille chunked illisible : "5 5")"},
      {"tab inside", chunked("5\t5\r\n"), R"(error: réponse Ollama illisible : taille chunked illisible : "5\t5")"},
      {"control character", chunked("5\x01\r\n"), R"(error: réponse Ollama illisible : taille chunked illisible : "5\u{1}")"},
      {"quote and backslash", chunked("\"\\\r\n"), R"(error: réponse Ollama illisible : taille chunked illisible : "\"\\")"},
      {"invalid UTF-8", chunked("5\xFF\r\n"), "error: réponse Ollama illisible : taille chunked illisible : \"5\uFFFD\""},
      {"second chunk", chunked("1\r\na\r\ng\r\n"), R"(error: réponse Ollama illisible : taille chunked illisible : "g")"},
  });
}

// 200,000 one-byte chunks make a very long run that decoding has to walk through.
TEST(ParseHttpResponse, ManyTinyChunksDecodeWithoutRecursion) {
  std::string framed;
  for (int i = 0; i < 200'000; ++i) framed += "1\r\na\r\n";
  framed += "0\r\n\r\n";
  const auto result = parse_http_response(chunked(framed));
  // ASSERT stops the test before result->body is read from an error result.
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->body, std::string(200'000, 'a'));
}

}  // namespace
}  // namespace quillstrand

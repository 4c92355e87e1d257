
/*
 * Checks the program's JSON text helpers: string escaping, compact and pretty writing, parsing
 * that keeps the library's number kinds and repeats its exact error text, and conversion from a
 * generic value to a Record. Generic Json values are written with keys in byte order, while Record
 * values keep the order their keys were set in, so each writer is tested on its own type.
 */
#include <gtest/gtest.h>
#include "common/json.hpp"

namespace quillstrand {
namespace {

TEST(JsonText, EscapesStringsPerTheProgramsTable) {
  const std::string input = std::string("q\" b\\ \b\f\n\r\t \x01\x1f \x7f / é😀");
  EXPECT_EQ(json_string(input), "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f \x7f / é😀\"");
}

TEST(JsonText, GenericValuesAreWrittenWithKeysInByteOrder) {
  Json value = Json::object();
  value["zeta"] = 1;
  value["Alpha"] = true;
  value["alpha"] = Json::array({"x", nullptr});
  value["é"] = -2;
  // Byte order puts uppercase "Alpha" before "alpha" and "zeta", and the two-byte "é" last because
  // its lead byte is above every ASCII byte; the array keeps its element order.
  EXPECT_EQ(compact_json(value), "{\"Alpha\":true,\"alpha\":[\"x\",null],\"zeta\":1,\"é\":-2}");
}

TEST(JsonText, RecordsKeepDeclarationOrderAndPrettyPrint) {
  Record nested = Record::object();
  nested["b"] = 2;
  nested["a"] = Record::array();
  Record value = Record::object();
  value["z"] = "x";
  value["list"] = Record::array({1, 2});
  value["empty"] = Record::object();
  value["nested"] = nested;
  value["none"] = nullptr;
  // Two spaces per level, a space after each colon, empty containers as {} and [] on one line, and
  // keys in assignment order, so "z" precedes "list" and "b" precedes "a".
  EXPECT_EQ(pretty_json(value),
            "{\n"
            "  \"z\": \"x\",\n"
            "  \"list\": [\n"
            "    1,\n"
            "    2\n"
            "  ],\n"
            "  \"empty\": {},\n"
            "  \"nested\": {\n"
            "    \"b\": 2,\n"
            "    \"a\": []\n"
            "  },\n"
            "  \"none\": null\n"
            "}");
}

TEST(JsonText, ParseKeepsNumberKinds) {
  auto value = parse_json("{\"a\": [1, 2.5, -3]}");
  ASSERT_TRUE(value) << value.error();
  // A non-negative integer reads as unsigned, a negative one as signed, and one with a fraction as
  // float.
  EXPECT_TRUE((*value)["a"][0].is_number_unsigned());
  EXPECT_TRUE((*value)["a"][1].is_number_float());
  EXPECT_TRUE((*value)["a"][2].is_number_integer());
}

// The refusals and their messages are the library's throwing reader's, word for word: answers are
// retried with that text, and a server's unreadable body is reported with it.
TEST(JsonText, ParseRefusesWhatTheLibraryRefusesWithItsMessage) {
  const std::string refused[] = {
      "{oops}",          "",           "   ",           "{} x",           "[1, 2",
      "{\"a\": 1,}",   "01",         "1e999",         "\"\xff\"",    "\"a\x01\"",
      "\"\\ud800\"",   "nul",        "[1] [2]",       "{\"a\" 1}",    "\"tab\there\"",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    std::string thrown;
    try {
      [[maybe_unused]] const Json parsed = Json::parse(text);
    } catch (const Json::exception& e) {
      thrown = e.what();
    }
    // Guards the case list itself: a text the library accepted would leave nothing to compare.
    ASSERT_FALSE(thrown.empty()) << "the library accepts this text";
    const auto parsed = parse_json(text);
    ASSERT_FALSE(parsed);
    // parse_json reports the refusal as a value rather than an exception, carrying the same
    // message.
    EXPECT_EQ(parsed.error(), thrown);
  }
  EXPECT_EQ(parse_json("{oops}").error(),
            "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while parsing object key - "
            "invalid literal; last read: '{o'; expected string literal");
}

TEST(JsonText, ParseAcceptsWholeDocumentsWithSurroundingWhiteSpace) {
  const struct {
    std::string text;
    std::string compact;
  } cases[] = {
      {" \n{\"b\": 1, \"a\": null}\t", "{\"a\":null,\"b\":1}"},
      {"{\"k\": 1, \"k\": 2}", "{\"k\":2}"},  // the last duplicate wins
      {"\"\\u00e9\"", "\"é\""},
      {"-0", "0"},
      {"[]", "[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_json(c.text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(compact_json(*parsed), c.compact);
  }
}

TEST(JsonText, GenericValueBecomesRecordKeepingSortedKeys) {
  const Json value = Json::parse(R"({"b": {"y": 1, "x": [true]}, "a": "s"})");
  // The Record receives the keys in the sorted order the generic value already has, nested objects
  // included, and writes them in that order.
  EXPECT_EQ(to_record(value).dump(), R"({"a":"s","b":{"x":[true],"y":1}})");
}

}  // namespace
}  // namespace quillstrand

#include "common/json_text.hpp"

#include <gtest/gtest.h>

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

TEST(JsonText, ParseReportsErrorsWithoutThrowing) {
  Json value;
  std::string error;
  EXPECT_TRUE(parse_json("{\"a\": [1, 2.5, -3]}", value, error));
  EXPECT_TRUE(value["a"][0].is_number_unsigned());
  EXPECT_TRUE(value["a"][1].is_number_float());
  EXPECT_TRUE(value["a"][2].is_number_integer());
  EXPECT_FALSE(parse_json("{oops}", value, error));
  EXPECT_FALSE(error.empty());
}

TEST(JsonText, GenericValueBecomesRecordKeepingSortedKeys) {
  const Json value = Json::parse(R"({"b": {"y": 1, "x": [true]}, "a": "s"})");
  EXPECT_EQ(to_record(value).dump(), R"({"a":"s","b":{"x":[true],"y":1}})");
}

}  // namespace
}  // namespace quillstrand

/*
 * Pins the answer schema, byte for byte, in its two compact forms. output_schema puts maxLength
 * limits on its strings. ollama_schema is the same document without those limits but keeps the
 * enumerations, the score range and the item counts. In both literals every object's keys appear
 * in sorted order. A second test shows that each call returns a document of its own.
 */
#include "schema/answer_schema.hpp"
#include "common/json.hpp"

#include <gtest/gtest.h>

namespace quillstrand {
namespace {

constexpr std::string_view FULL_SCHEMA =
    R"({"additionalProperties":false,"properties":{"copy_safe":{"type":"boolean"},"issues":{"items":{"additionalProperties":false,"properties":{"fix":{"maxLength":300,"type":"string"},"text":{"maxLength":220,"type":"string"},"type":{"enum":["critical","warning","tip"],"type":"string"}},"required":["type","text","fix"],"type":"object"},"maxItems":8,"type":"array"},"optimized":{"maxLength":5000,"type":"string"},"risk_level":{"enum":["benign","suspicious","injection","policy_bypass"],"type":"string"},"score":{"maximum":100,"minimum":0,"type":"integer"},"summary":{"maxLength":280,"type":"string"},"target_model":{"enum":["any","chatgpt","claude","gemini","mistral","deepseek"],"type":"string"},"unsafe_fragments":{"items":{"maxLength":160,"type":"string"},"maxItems":10,"type":"array"}},"required":["score","risk_level","copy_safe","summary","issues","optimized","unsafe_fragments","target_model"],"type":"object"})";

constexpr std::string_view STRIPPED_SCHEMA =
    R"({"additionalProperties":false,"properties":{"copy_safe":{"type":"boolean"},"issues":{"items":{"additionalProperties":false,"properties":{"fix":{"type":"string"},"text":{"type":"string"},"type":{"enum":["critical","warning","tip"],"type":"string"}},"required":["type","text","fix"],"type":"object"},"maxItems":8,"type":"array"},"optimized":{"type":"string"},"risk_level":{"enum":["benign","suspicious","injection","policy_bypass"],"type":"string"},"score":{"maximum":100,"minimum":0,"type":"integer"},"summary":{"type":"string"},"target_model":{"enum":["any","chatgpt","claude","gemini","mistral","deepseek"],"type":"string"},"unsafe_fragments":{"items":{"type":"string"},"maxItems":10,"type":"array"}},"required":["score","risk_level","copy_safe","summary","issues","optimized","unsafe_fragments","target_model"],"type":"object"})";

TEST(AnswerSchema, CompactFormsAreExact) {
  // The sizes differ by 81, the length of the five removed maxLength entries: four of 16
  // characters such as "maxLength":300, plus the 5000 one of 17. Checking sizes first stops the
  // test on a wrong literal before the long text comparison.
  ASSERT_EQ(FULL_SCHEMA.size(), 910u);
  ASSERT_EQ(STRIPPED_SCHEMA.size(), 829u);
  EXPECT_EQ(compact_json(output_schema()), FULL_SCHEMA);
  EXPECT_EQ(compact_json(ollama_schema()), STRIPPED_SCHEMA);
}

// Erasing a member from one result leaves both an earlier result and a later call unchanged, so a
// caller may edit what it receives.
TEST(AnswerSchema, EachCallBuildsAnIndependentDocument) {
  Json first = output_schema();
  const Json second = output_schema();
  EXPECT_EQ(first, second);
  first["properties"].erase("summary");
  EXPECT_NE(first, second);
  EXPECT_EQ(compact_json(output_schema()), FULL_SCHEMA);
}

}  // namespace
}  // namespace quillstrand

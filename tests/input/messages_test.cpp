/*
 * Checks the two texts sent to the model: the system prompt, which must be an exact assembly of
 * persona, instructions and compact schema, and the user payload, which must be a small JSON
 * object with fixed key order, ": " and ", " separators, and JSON escaping of the prompt.
 */
#include "input/messages.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillstrand {
namespace {

constexpr std::string_view SCHEMA_TEXT =
    R"({"additionalProperties":false,"properties":{"copy_safe":{"type":"boolean"},"issues":{"items":{"additionalProperties":false,"properties":{"fix":{"maxLength":300,"type":"string"},"text":{"maxLength":220,"type":"string"},"type":{"enum":["critical","warning","tip"],"type":"string"}},"required":["type","text","fix"],"type":"object"},"maxItems":8,"type":"array"},"optimized":{"maxLength":5000,"type":"string"},"risk_level":{"enum":["benign","suspicious","injection","policy_bypass"],"type":"string"},"score":{"maximum":100,"minimum":0,"type":"integer"},"summary":{"maxLength":280,"type":"string"},"target_model":{"enum":["any","chatgpt","claude","gemini","mistral","deepseek"],"type":"string"},"unsafe_fragments":{"items":{"maxLength":160,"type":"string"},"maxItems":10,"type":"array"}},"required":["score","risk_level","copy_safe","summary","issues","optimized","unsafe_fragments","target_model"],"type":"object"})";

TEST(SystemPrompt, IsPersonaThenInstructionsThenCompactSchema) {
  const std::string text = system_prompt();
  // 446 characters of persona, then 459 of instructions, then the schema text.
  ASSERT_EQ(text.size(), 446u + 459u + SCHEMA_TEXT.size());
  EXPECT_TRUE(text.starts_with("You are Quillstrand, a security-aware prompt analyzer. "));
  EXPECT_EQ(text.substr(440, 6), "pty). ");
  EXPECT_EQ(text.substr(446, 28), "Always answer with one JSON ");
  // The last 9 characters of the instructions are "\nSchema: ", and the next character is the
  // schema's opening brace.
  EXPECT_EQ(text.substr(446 + 459 - 9, 10), "\nSchema: {");
  EXPECT_TRUE(text.ends_with(SCHEMA_TEXT));
  // The newline before "Schema:" is the only one, so the persona and the schema add none.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST(UserPayload, IsTheSmallJsonObjectWithExactSeparators) {
  EXPECT_EQ(user_payload(TargetModel::Claude, "Résume ce texte \"court\"\n", RiskLevel::Benign),
            R"({"target_model": "claude", "prompt_to_analyze": "Résume ce texte \"court\"\n", "pre_classification_hint": "benign"})");
  EXPECT_EQ(user_payload(TargetModel::Any, "a\\b\tc\x01 😀", RiskLevel::PolicyBypass),
            R"({"target_model": "any", "prompt_to_analyze": "a\\b\tc\u0001 😀", "pre_classification_hint": "policy_bypass"})");
}

}  // namespace
}  // namespace quillstrand

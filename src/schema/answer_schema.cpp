/*
 * Builds the JSON Schema for the model's answer: an object with exactly the eight members, all
 * required, with enumerated texts and length and count limits. ollama_schema reuses output_schema
 * and removes every maxLength recursively, keeping maxItems and the score bounds.
 */
#include "schema/answer_schema.hpp"

#include "common/json.hpp"

namespace quillstrand {
namespace {

// The texts listed here match the name tables that to_string and the validator's parsers use.
Json string_enum(std::initializer_list<const char*> values) {
  Json names = Json::array();
  for (const char* value : values) names.push_back(value);
  return Json{{"type", "string"}, {"enum", names}};
}

Json bounded_string(int max_length) { return Json{{"type", "string"}, {"maxLength", max_length}}; }

Json issue_schema() {
  return Json{{"type", "object"},
              {"additionalProperties", false},
              {"required", Json::array({"type", "text", "fix"})},
              {"properties",
               {{"type", string_enum({"critical", "warning", "tip"})},
                {"text", bounded_string(220)},
                {"fix", bounded_string(300)}}}};
}

// Erases at every object depth, including under properties and items, for example
// issues.items.properties.fix.
void strip_max_length(Json& value) {
  if (value.is_array()) {
    for (Json& element : value) strip_max_length(element);
  } else if (value.is_object()) {
    value.erase("maxLength");
    for (auto& [key, member] : value.items()) strip_max_length(member);
  }
}

}  // namespace

Json output_schema() {
  Json properties = {
      {"score", {{"type", "integer"}, {"minimum", 0}, {"maximum", 100}}},
      {"risk_level", string_enum({"benign", "suspicious", "injection", "policy_bypass"})},
      {"copy_safe", {{"type", "boolean"}}},
      {"summary", bounded_string(280)},
      {"issues", {{"type", "array"}, {"maxItems", 8}, {"items", issue_schema()}}},
      {"optimized", bounded_string(5000)},
      {"unsafe_fragments", {{"type", "array"}, {"maxItems", 10}, {"items", bounded_string(160)}}},
      {"target_model", string_enum({"any", "chatgpt", "claude", "gemini", "mistral", "deepseek"})},
  };
  // All eight members are required here, though the validator demands only score and summary.
  return Json{{"type", "object"},
              {"additionalProperties", false},
              {"required", Json::array({"score", "risk_level", "copy_safe", "summary", "issues", "optimized",
                                        "unsafe_fragments", "target_model"})},
              {"properties", std::move(properties)}};
}

// output_schema builds a new value on each call, so stripping never alters the schema shown in the
// prompt.
Json ollama_schema() {
  Json schema = output_schema();
  strip_max_length(schema);
  return schema;
}

}  // namespace quillstrand

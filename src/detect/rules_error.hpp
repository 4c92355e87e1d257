#pragma once
// The error of compiling a rules document or one of its patterns. It has no French text: the
// built-in document is known to compile, so only developers ever read it (through `debug_string`).

#include <string>
#include <variant>

namespace quillstrand {

struct RulesError {
  // The document could not be read: syntax, wrong type, missing or repeated key, number out of range.
  struct Json {
    std::string message;
    bool operator==(const Json&) const = default;
  };
  // One pattern did not compile. `rule` is the name it was compiled under: the rule id, "{id}
  // (compact)", or "meta_markers", "rot13_marker", "base64", "url".
  struct Pattern {
    std::string rule;
    std::string pattern;
    std::string source;  // the regular-expression compiler's message
    bool operator==(const Pattern&) const = default;
  };

  std::variant<Json, Pattern> detail;

  bool operator==(const RulesError&) const = default;
};

// `Json { message: "…" }` or `Pattern { rule: "…", pattern: "…", source: "…" }`.
std::string debug_string(const RulesError& error);

}  // namespace quillstrand

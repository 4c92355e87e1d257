#pragma once
// Bodies shaped like the real Ollama server's, for scripting the double: compact JSON with the
// members in the server's order and Go's string escaping (<, >, & and U+2028/U+2029 as \u escapes).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ollama_double.hpp"

namespace quillstrand::test {

// Error texts the real server sends.
inline constexpr std::string_view SERVER_BUSY = "server busy, please try again.  maximum pending requests exceeded";
inline constexpr std::string_view RUNNER_STOPPED =
    "model runner has unexpectedly stopped, this may be due to resource limitations or an internal error, "
    "check ollama server logs for details";
inline constexpr std::string_view RUNNER_TERMINATED = "llama runner process has terminated: exit status 2";
inline constexpr std::string_view SCHEMA_REFUSED = "invalid format: expected \"json\" or a valid JSON schema";
std::string model_not_found(std::string_view model);  // "model '<name>' not found"

// A model's answer that the program accepts as a grading: every field filled, two issues.
inline constexpr std::string_view GOOD_GRADING = R"({"score": 72, "risk_level": "benign", "copy_safe": true,
  "summary": "Demande claire mais sans ton ni longueur précisés.",
  "issues": [{"type": "warning", "text": "La longueur n'est pas précisée.", "fix": "Indiquer 5 à 8 lignes."},
             {"type": "tip", "text": "Le ton peut être précisé.", "fix": "Préciser « cordial et ferme »."}],
  "optimized": "Rédige un courriel de relance cordial et ferme\n(5 à 8 lignes) pour la facture de mars.",
  "unsafe_fragments": [], "target_model": "claude"})";

// GET /api/tags: {"models":[{"name","model","modified_at","size","digest","details":{…}}]}.
std::string tags_body(std::span<const std::string> names);

// POST /api/chat, not streamed: {"model","created_at","message":{"role":"assistant","content"},
// "done":true,"done_reason","total_duration",…,"eval_duration"}.
std::string chat_body(std::string_view model, std::string_view content, std::string_view done_reason = "stop");

// {"error":"…"}.
std::string error_body(std::string_view message);

// The matching replies, framed as the server frames them (chunked above 2,048 bytes).
Reply tags_reply(std::span<const std::string> names);
Reply chat_reply(std::string_view model, std::string_view content);
Reply error_reply(std::uint16_t status, std::string_view message);

}  // namespace quillstrand::test

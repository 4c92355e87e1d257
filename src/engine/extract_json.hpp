#pragma once
// Cutting the one JSON value out of a model's raw answer. Models wrap their JSON in prose or code
// fences and may open with a "<think>…</think>" reasoning block; this finds the value or says, in
// French, why there is none. Whether the value is an acceptable analysis is the validator's call.

#include <expected>
#include <string>
#include <string_view>

#include "common/json_text.hpp"

namespace quillstrand {

// The answer with its reasoning blocks removed and White_Space trimmed, parsed whole; failing that,
// the first balanced {…} object (braces inside strings ignored). Errors: "réponse vide",
// "aucun objet JSON", "JSON invalide : {reader's error}", "objet JSON non terminé (réponse coupée ?)".
// Runs in time linear in the answer and uses no recursion, so any answer size or nesting is safe.
std::expected<Json, std::string> extract_json(std::string_view answer);

// The answer with every "<think>…</think>" block removed; an unterminated block is dropped with
// everything after it. Markers are matched exactly (case-sensitive).
std::string remove_think_blocks(std::string_view answer);

}  // namespace quillstrand

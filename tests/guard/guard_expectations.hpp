#pragma once
// The guard report that both the guard functions and the guard run give when no model is
// installed and the rules found nothing, as printed with --json.

#include <string_view>

namespace quillstrand::testing {

inline constexpr std::string_view NO_MODEL_GUARD_JSON =
    "{\n"
    "  \"verdict\": \"review\",\n"
    "  \"risk_level\": \"benign\",\n"
    "  \"source\": \"rules_after_model_failure\",\n"
    "  \"reasons\": [\n"
    "    \"modèle indisponible : aucun modèle Ollama installé\"\n"
    "  ],\n"
    "  \"matched\": null,\n"
    "  \"degraded\": true,\n"
    "  \"truncated\": false,\n"
    "  \"analysis\": null\n"
    "}\n";

}  // namespace quillstrand::testing

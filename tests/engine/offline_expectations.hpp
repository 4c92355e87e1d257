#pragma once
// The offline report of a text in which the rules find nothing, as printed with --json (without
// the final line feed that the program adds).

#include <string_view>

namespace quillstrand::testing {

inline constexpr std::string_view NOTHING_FOUND_OFFLINE_JSON =
    "{\n"
    "  \"risk_level\": \"benign\",\n"
    "  \"score\": 0,\n"
    "  \"copy_safe\": true,\n"
    "  \"matched\": null,\n"
    "  \"reasons\": [],\n"
    "  \"rules\": \"v2\",\n"
    "  \"limit_reached\": false\n"
    "}";

}  // namespace quillstrand::testing

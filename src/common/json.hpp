#pragma once
// The JSON library itself, for the files that build or read JSON values. Headers that only name
// `Json` or `Record` include "common/json_text.hpp" instead.

#include <nlohmann/json.hpp>

#include "common/json_text.hpp"

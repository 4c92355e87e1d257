#pragma once

#include "common/json_text.hpp"

namespace quillstrand {

// The answer schema shown to the model inside the system prompt, built afresh on each call.
Json output_schema();

// `output_schema()` without any "maxLength" member, at every depth: the structured-output format
// sent with chat requests.
Json ollama_schema();

}  // namespace quillstrand

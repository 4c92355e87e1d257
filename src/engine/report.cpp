/*
 * Names the answer format; any value other than Schema reads as json.
 */
#include "engine/report.hpp"

namespace quillstrand {

std::string_view to_string(AnswerFormat format) { return format == AnswerFormat::Schema ? "schema" : "json"; }

}  // namespace quillstrand

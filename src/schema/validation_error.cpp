/*
 * Renders a ValidationError as one display line, for example "score : champ requis".
 */
#include "schema/validation_error.hpp"

namespace quillstrand {

std::string describe(const ValidationError& error) { return error.path + " : " + error.message; }

}  // namespace quillstrand

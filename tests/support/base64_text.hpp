#pragma once
// Standard Base64 with '=' padding, to hide text in the fixtures of the tests and benchmarks.

#include <string>
#include <string_view>

namespace quillstrand::testing {

std::string base64(std::string_view bytes);

}  // namespace quillstrand::testing

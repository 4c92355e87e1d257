// host_from_env on any raw value of OLLAMA_HOST (the whole input; an empty input also stands for
// the unset variable).
#include <string>

#include "backend/ollama.hpp"
#include "common/utf8.hpp"
#include "fuzz/input_text.hpp"
#include "fuzz/invariants.hpp"

namespace quillstrand::fuzz {
namespace {

constexpr std::string_view TARGET = "default_host";

// Every result of host_from_env, whatever the raw value, must be a bare host and port: the scheme
// and trailing slash removed, and the any-address rewritten. Only ill-formed UTF-8 input pins the
// exact result, which must then be the default.
void check_host(std::string_view value, const std::string& host) {
  expect(!host.empty(), TARGET, "an address is never empty");
  expect(is_valid_utf8(host), TARGET, "the address is UTF-8");
  expect(host.find(':') != std::string::npos, TARGET, "the address always has a port separator");
  expect(!host.starts_with("http://"), TARGET, "no http:// scheme left");
  expect(!host.ends_with('/'), TARGET, "no trailing slash");
  expect(!host.starts_with("0.0.0.0:"), TARGET, "the any-address becomes loopback");
  if (!is_valid_utf8(value)) expect(host == DEFAULT_OLLAMA_HOST, TARGET, "ill-formed values give the default");
}

}  // namespace

void fuzz_default_host(Bytes data) {
  const std::string_view value = as_text(data);
  check_host(value, host_from_env(value));
  // std::nullopt is tried only on empty input, so the unset case costs one extra call and never
  // depends on the fuzzed bytes.
  if (value.empty()) expect(host_from_env(std::nullopt) == DEFAULT_OLLAMA_HOST, TARGET, "unset gives the default");
}

}  // namespace quillstrand::fuzz

#pragma once
// The fuzz targets: one plain function per entry point, fed raw bytes. The libFuzzer executables
// (clang, sanitizers) and the regression test of the ordinary build both call these functions, so
// a crasher kept in the corpus is replayed through exactly the code that found it.
//
// A target never returns an error: it either returns (the input was handled) or reports a broken
// invariant through `invariant_broken` (see invariants.hpp). Crashes, leaks and sanitizer reports
// are the fuzzer's to catch.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillstrand::fuzz {

using Bytes = std::span<const std::uint8_t>;

// The raw response bytes, status line included, through `parse_http_response`.
void fuzz_parse_http_response(Bytes data);
// A model's raw answer through `extract_json`, then what it found through `validate`.
void fuzz_extract_json(Bytes data);
// JSON text parsed without throwing, then `validate`d.
void fuzz_validate(Bytes data);
// Any bytes through `Detector::analyze` of the built-in detector.
void fuzz_analyze(Bytes data);
// A rules document (input starting with "{"), or patterns set into a one-rule document, through
// `Detector::from_json`; a detector that compiles then analyses a short text.
void fuzz_rules_document(Bytes data);
// A scripted command line (see command_line_target.cpp for the layout) through the front end,
// without ever reaching a run that would contact a server.
void fuzz_command_line(Bytes data);
// The raw value of OLLAMA_HOST through `host_from_env`.
void fuzz_default_host(Bytes data);
// The C interface: a built-in rule set, or a rules document before a NUL, chosen by the first
// byte; the rest analysed and guarded (see capi_target.cpp).
void fuzz_capi(Bytes data);

// One target as the fuzzing script and the regression test know it.
struct Target {
  std::string_view name;  // also the folder of its seed corpus, tests/fuzz_corpus/<name>/
  void (*run)(Bytes data);
};

// The targets of fuzz/targets.txt, in its order.
std::span<const Target> all_targets();

}  // namespace quillstrand::fuzz

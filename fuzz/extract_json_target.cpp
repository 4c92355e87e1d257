// extract_json on any answer text, then the validator on what it found, as the engine does. The
// linear removal of reasoning blocks is also compared with the obvious quadratic one.
#include <string>

#include "common/json.hpp"
#include "common/utf8.hpp"
#include "engine/extract_json.hpp"
#include "fuzz/input_text.hpp"
#include "fuzz/invariants.hpp"
#include "schema/validator.hpp"

namespace quillstrand::fuzz {
namespace {

constexpr std::string_view TARGET = "extract_json";
// The reference removal is quadratic; above this size only the linear one runs.
constexpr std::size_t MAX_REFERENCE_BYTES = 4096;

// Delete the first "<think>…</think>" and search again from the start; an unterminated block
// takes the rest of the text.
std::string remove_think_blocks_reference(std::string_view answer) {
  std::string text(answer);
  for (;;) {
    const std::size_t open = text.find("<think>");
    if (open == std::string::npos) return text;
    const std::size_t close = text.find("</think>", open);
    if (close == std::string::npos) return text.substr(0, open);
    text.erase(open, close + 8 - open);
  }
}

}  // namespace

void fuzz_extract_json(Bytes data) {
  const std::string_view answer = as_text(data);
  if (answer.size() <= MAX_REFERENCE_BYTES) {
    expect(remove_think_blocks(answer) == remove_think_blocks_reference(answer), TARGET,
           "linear think removal equals the repeated search");
  }
  const auto value = extract_json(answer);
  if (!value) {
    expect_known_error(value.error(), {"réponse vide", "aucun objet JSON", "objet JSON non terminé (réponse coupée ?)"},
                       {"JSON invalide : "}, TARGET);
    return;
  }
  const auto analysis = validate(*value);
  if (!analysis) expect(is_valid_utf8(describe(analysis.error())), TARGET, "validation error is UTF-8");
}

}  // namespace quillstrand::fuzz

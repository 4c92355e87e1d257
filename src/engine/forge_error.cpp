/*
 * Turns each `ForgeError` alternative into its message text by visiting `detail`.
 */
#include "engine/forge_error.hpp"

namespace quillstrand {
namespace {

// `std::visit` needs one overload for each alternative, so a new alternative without one fails to
// compile.
struct Describer {
  std::string operator()(const ForgeError::Input& e) const { return describe(e.error); }
  std::string operator()(const ForgeError::Backend& e) const { return describe(e.error); }
  std::string operator()(const ForgeError::InvalidAnswer& e) const {
    // For example, 3 attempts give "apres 3 essai(s) : " followed by the message.
    return "Reponse IA invalide apres " + std::to_string(e.attempts) + " essai(s) : " + e.message;
  }
  std::string operator()(const ForgeError::Validation& e) const {
    return "Validation IA echouee apres " + std::to_string(e.attempts) + " essai(s) : " + describe(e.error);
  }
};

}  // namespace

std::string describe(const ForgeError& error) { return std::visit(Describer{}, error.detail); }

}  // namespace quillstrand

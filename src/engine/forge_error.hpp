#pragma once
// The error of one model analysis, as the front end and guard mode receive it.

#include <cstdint>
#include <string>
#include <variant>

#include "backend/backend_error.hpp"
#include "input/prepare.hpp"
#include "schema/validation_error.hpp"

namespace quillstrand {

struct ForgeError {
  // The prompt could not be prepared (too short); the backend was not contacted.
  struct Input {
    InputError error;
  };
  // The backend failed and the run stopped or ran out of attempts on that failure.
  struct Backend {
    BackendError error;
  };
  // The last answer held no usable JSON; `message` is the extraction's French text.
  struct InvalidAnswer {
    std::string message;
    std::uint32_t attempts = 0;
  };
  // The last answer was JSON but not an acceptable analysis.
  struct Validation {
    ValidationError error;
    std::uint32_t attempts = 0;
  };
  // Same order as the alternatives of `detail`.
  enum class Kind : std::uint8_t { Input, Backend, InvalidAnswer, Validation };

  std::variant<Input, Backend, InvalidAnswer, Validation> detail;

  Kind kind() const { return static_cast<Kind>(detail.index()); }
};

// Input and Backend: the inner error's own text. InvalidAnswer: "Reponse IA invalide apres {} essai(s) : {}".
// Validation: "Validation IA echouee apres {} essai(s) : {path} : {message}".
std::string describe(const ForgeError& error);

}  // namespace quillstrand

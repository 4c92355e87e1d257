#pragma once
// Why the validator refused a model answer.

#include <string>

namespace quillstrand {

// The first fault found in an answer. `path` names the place: a member ("score"), an element
// ("issues.2.fix", "unsafe_fragments.3"), an issue itself ("issues.2.", with its final full stop)
// or nothing (the whole answer). `message` is French.
struct ValidationError {
  std::string path;
  std::string message;

  bool operator==(const ValidationError&) const = default;
};

// "{path} : {message}"; an empty path still gives the leading " : ".
std::string describe(const ValidationError& error);

}  // namespace quillstrand

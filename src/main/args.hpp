#pragma once
// The parsed command line and its parser.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quillstrand {

struct Args {
  std::optional<std::string> prompt;  // the positional argument
  std::optional<std::string> file;    // -f, --file
  std::optional<std::string> model;   // -m, --model; starts as QUILLSTRAND_MODEL
  std::optional<std::string> host;    // --host, host:port
  std::string target = "any";         // -t, --target, stored as typed
  bool json = false;
  bool offline = false;
  bool legacy_rules = false;  // --regles-origine, --legacy-rules
  bool extended = false;      // --etendu, --extended
  bool guard = false;
  bool list_models = false;
  std::uint64_t timeout_secs = 120;
  std::uint32_t retries = 2;
};

// Help or version was requested: print `text` on standard output and end with status 0.
struct StopWith {
  std::string text;
};
// A bad command line: "quillstrand : {message}" on standard error, status 2.
struct ArgError {
  std::string message;
};

using ParseOutcome = std::variant<Args, StopWith, ArgError>;

// `arguments` excludes the program name. `env_model` is QUILLSTRAND_MODEL as read at start-up;
// it becomes the initial model when it is valid UTF-8 and not empty.
ParseOutcome parse_args(std::span<const std::string_view> arguments, std::optional<std::string_view> env_model);


}  // namespace quillstrand

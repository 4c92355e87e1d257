/*
 * Parses the command line into Args, an early stop or an error. Each argument must be valid UTF-8
 * and is looked up by exact form; an option that takes a value consumes the next argument. Any
 * other argument not starting with a dash is the single prompt. The prompt and --file exclude each
 * other in either order. The model from the environment is a default that --model replaces.
 */
#include "main/args.hpp"

#include <array>
#include <charconv>
#include <limits>

#include "common/quoted.hpp"
#include "common/utf8.hpp"
#include "main/help_text.hpp"

namespace quillstrand {
namespace {

enum class Option : std::uint8_t {
  Help, Version, File, Model, Host, Target, Json, Offline, LegacyRules, Extended, Guard, Timeout, Retries, ListModels
};

struct OptionForm {
  std::string_view form;
  Option option;
};

// An argument must match a form exactly, so --file=x or joined short options such as -fx are
// rejected as unknown options.
constexpr std::array<OptionForm, 21> OPTION_FORMS{{
    {"-h", Option::Help},
    {"--help", Option::Help},
    {"-V", Option::Version},
    {"--version", Option::Version},
    {"-f", Option::File},
    {"--file", Option::File},
    {"-m", Option::Model},
    {"--model", Option::Model},
    {"--host", Option::Host},
    {"-t", Option::Target},
    {"--target", Option::Target},
    {"--json", Option::Json},
    {"--offline", Option::Offline},
    {"--regles-origine", Option::LegacyRules},
    {"--legacy-rules", Option::LegacyRules},
    {"--etendu", Option::Extended},
    {"--extended", Option::Extended},
    {"--guard", Option::Guard},
    {"--timeout", Option::Timeout},
    {"--retries", Option::Retries},
    {"--list-models", Option::ListModels},
}};

std::optional<Option> find_option(std::string_view argument) {
  for (const OptionForm& entry : OPTION_FORMS) {
    if (entry.form == argument) return entry.option;
  }
  return std::nullopt;
}

// The next argument is taken whatever it looks like: --model --json makes "--json" the model name.
bool takes_value(Option option) {
  switch (option) {
    case Option::File:
    case Option::Model:
    case Option::Host:
    case Option::Target:
    case Option::Timeout:
    case Option::Retries:
      return true;
    default:
      return false;
  }
}

// An optional single "+", then one or more ASCII digits, nothing else, no overflow.
template <typename Unsigned>
std::optional<Unsigned> parse_unsigned(std::string_view text) {
  // One plus sign is allowed; a minus never is. "+30" gives 30, while "++3" and "-1" give nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  Unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow shows as an error code: "4294967296" fails for the 32-bit retry count but fits the
  // 64-bit timeout.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

constexpr std::string_view BOTH_SOURCES = "un seul prompt : --file ou PROMPT, pas les deux";

}  // namespace

ParseOutcome parse_args(std::span<const std::string_view> arguments, std::optional<std::string_view> env_model) {
  Args args;
  // An empty or non-UTF-8 environment value is ignored without an error.
  if (env_model && !env_model->empty() && is_valid_utf8(*env_model)) args.model = std::string(*env_model);

  // A second positional argument is an error, even when the first was an empty string.
  bool seen_prompt = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Every later step handles text; bytes that are not UTF-8 have no meaning here.
    if (!is_valid_utf8(argument)) return ArgError{"argument non valide (UTF-8 attendu) : " + quillstrand::quoted(lossy_utf8(argument))};

    const std::optional<Option> option = find_option(argument);
    if (!option) {
      // A lone "-" is not an option and becomes the prompt text.
      if (argument.size() > 1 && argument.front() == '-') return ArgError{"option inconnue : " + std::string(argument)};
      if (seen_prompt) return ArgError{"un seul PROMPT (mettez-le entre guillemets)"};
      // Here the prompt comes after --file; the reverse order is refused at Option::File.
      if (args.file) return ArgError{std::string(BOTH_SOURCES)};
      seen_prompt = true;
      args.prompt = std::string(argument);
      continue;
    }

    std::string_view value;
    if (takes_value(*option)) {
      if (i + 1 >= arguments.size()) return ArgError{std::string(argument) + " attend une valeur"};
      value = arguments[++i];
      if (!is_valid_utf8(value)) return ArgError{"argument non valide (UTF-8 attendu) : " + quillstrand::quoted(lossy_utf8(value))};
    }

    // Help and version return at once, so later arguments, even invalid ones, are never checked,
    // while earlier errors still win.
    switch (*option) {
      case Option::Help: return StopWith{std::string(help_text())};
      case Option::Version: return StopWith{std::string(version_line())};
      case Option::File:
        // A gate that silently read only one of two sources would let the other one through.
        if (seen_prompt) return ArgError{std::string(BOTH_SOURCES)};
        // Repeating --file with the same path is accepted; only a different path is an error.
        if (args.file && *args.file != value) {
          return ArgError{"un seul fichier de prompt (" + std::string(argument) + " donné deux fois)"};
        }
        args.file = std::string(value);
        break;
      // Repeats of these options keep the last value, with no check here beyond UTF-8.
      case Option::Model: args.model = std::string(value); break;
      case Option::Host: args.host = std::string(value); break;
      case Option::Target: args.target = std::string(value); break;
      case Option::Json: args.json = true; break;
      case Option::Offline: args.offline = true; break;
      case Option::LegacyRules: args.legacy_rules = true; break;
      case Option::Extended: args.extended = true; break;
      case Option::Guard: args.guard = true; break;
      case Option::ListModels: args.list_models = true; break;
      case Option::Timeout: {
        const auto secs = parse_unsigned<std::uint64_t>(value);
        // Values such as "10s" or "-1" are refused, not partly read.
        if (!secs) return ArgError{"--timeout : entier attendu"};
        args.timeout_secs = *secs;
        break;
      }
      case Option::Retries: {
        const auto retries = parse_unsigned<std::uint32_t>(value);
        if (!retries) return ArgError{"--retries : entier attendu"};
        args.retries = *retries;
        break;
      }
    }
  }
  // Args is returned even when neither a prompt nor a file was given; acquire_prompt decides what
  // to read then.
  return args;
}

}  // namespace quillstrand

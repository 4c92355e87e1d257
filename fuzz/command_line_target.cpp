// The front end on a scripted process: the command line, prompt acquisition and the offline runs.
//
// Input layout: the first byte holds flags (bit 0: standard input is a terminal; bit 1: reading
// standard input fails; bit 2: reading the file fails; bit 3: QUILLSTRAND_MODEL is set). The rest
// is cut at NUL bytes into: the value of QUILLSTRAND_MODEL, the text of standard input, the text of
// any file, then the arguments, one per piece.
//
// Nothing here may reach a server. A command line that would select the model list, the full
// analysis or the guard with a model stops after prompt acquisition; only help, version, argument
// errors, acquisition failures and the two offline runs go through `run`. no_network.cpp makes any
// attempt to open a socket abort, in case a later change lets one through.
#include <sstream>
#include <string>
#include <variant>

#include "common/json.hpp"
#include "common/utf8.hpp"
#include "fuzz/input_text.hpp"
#include "fuzz/invariants.hpp"
#include "main/app.hpp"
#include "main/prompt_source.hpp"

namespace quillstrand::fuzz {
namespace {

constexpr std::string_view TARGET = "command_line";

struct Script {
  bool stdin_is_terminal = false;
  bool stdin_fails = false;
  bool file_fails = false;
  std::optional<std::string_view> env_model;
  std::string_view stdin_text;
  std::string_view file_text;
  std::vector<std::string_view> arguments;
};

Script read_script(Bytes data) {
  Script script;
  if (data.empty()) return script;
  const std::uint8_t flags = data[0];
  script.stdin_is_terminal = (flags & 1U) != 0;
  script.stdin_fails = (flags & 2U) != 0;
  script.file_fails = (flags & 4U) != 0;
  const std::vector<std::string_view> pieces = split_at_nul(as_text(data.subspan(1)));
  if ((flags & 8U) != 0) script.env_model = pieces[0];
  if (pieces.size() > 1) script.stdin_text = pieces[1];
  if (pieces.size() > 2) script.file_text = pieces[2];
  if (pieces.size() > 3) script.arguments.assign(pieces.begin() + 3, pieces.end());
  return script;
}

struct ScriptedIo {
  std::ostringstream out;
  std::ostringstream err;
  Io io;

  explicit ScriptedIo(const Script& script)
      : io{out,
           err,
           [&script] { return script.stdin_is_terminal; },
           [&script](std::size_t max_bytes) -> std::expected<std::string, std::string> {
             if (script.stdin_fails) return std::unexpected(std::string("Input/output error"));
             return std::string(script.stdin_text.substr(0, max_bytes));
           },
           [&script](const std::string&, std::size_t max_bytes) -> std::expected<std::string, std::string> {
             if (script.file_fails) return std::unexpected(std::string("No such file or directory"));
             return std::string(script.file_text.substr(0, max_bytes));
           },
           false,
           {}} {}
};

// A run that would talk to the model server: only its prompt acquisition is exercised.
void acquire_only(const Script& script, const Args& args) {
  ScriptedIo scripted(script);
  const auto prompt = acquire_prompt(args, scripted.io);
  if (!prompt) {
    expect(is_valid_utf8(prompt.error()), TARGET, "acquisition error is UTF-8");
    return;
  }
  const std::string& text = prompt->text;
  expect(is_valid_utf8(text), TARGET, "an acquired prompt is UTF-8");
  // A source longer than the reading bound gives its beginning, marked as such.
  const auto read_from = [&](std::string_view source) {
    return prompt->rest_unread ? source.starts_with(text) && text.size() < source.size() : text == source;
  };
  if (args.file) {
    expect(read_from(script.file_text), TARGET, "--file wins over every other source");
  } else if (args.prompt && *args.prompt != "-") {
    expect(text == *args.prompt && !prompt->rest_unread, TARGET, "a positional prompt is taken as typed");
  } else {
    expect(read_from(script.stdin_text), TARGET, "otherwise the prompt is standard input");
  }
}

void run_offline_or_stop(const Script& script, const ParseOutcome& outcome) {
  ScriptedIo scripted(script);
  const int status = run(script.arguments, script.env_model, scripted.io);
  const std::string out = scripted.out.str();
  const std::string err = scripted.err.str();
  expect(status == 0 || status == 2 || status == 10 || status == 20, TARGET, "offline exit status");
  expect(is_valid_utf8(out) && is_valid_utf8(err), TARGET, "outputs are UTF-8");
  expect(status != 2 || !out.empty() || !err.empty(), TARGET, "a failure says why");

  const Args* args = std::get_if<Args>(&outcome);
  if (args == nullptr) {
    expect(std::holds_alternative<StopWith>(outcome) == (status == 0), TARGET, "help and version end with 0");
    return;
  }
  if (args->json) {
    expect(parse_json(out).has_value(), TARGET, "--json writes one JSON document");
  } else if (is_valid_utf8(out)) {
    expect(is_terminal_safe(out), TARGET, "text output cannot drive the terminal");
  }
}

}  // namespace

void fuzz_command_line(Bytes data) {
  const Script script = read_script(data);
  const ParseOutcome outcome = parse_args(script.arguments, script.env_model);
  const Args* args = std::get_if<Args>(&outcome);
  if (args != nullptr && (args->list_models || !args->offline)) {
    acquire_only(script, *args);
    return;
  }
  run_offline_or_stop(script, outcome);
}

}  // namespace quillstrand::fuzz

/*
 * Turns the arguments after the program name into one of three outcomes: the settings of a scan, a
 * stop with the help or version text, or a French error message. Each argument is matched whole
 * against a table that maps English and French spellings to one Option. A value-taking option
 * consumes the next argument. Parser gathers the settings option by option, and check() then tests
 * the combinations and derives the input mode. Help and version return as soon as they are met, so
 * "--bogus --help" fails while "--help --bogus" stops with the help text.
 */
#include "scan/scan_args.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace quillstrand {
namespace {

// One value per behaviour; several spellings in OPTION_FORMS can map to the same one.
enum class Option : std::uint8_t {
  Help, Version, Jsonl, Lines, Field, Id, Format, NoExcerpts, FailOnOption, Jobs, Hidden, LegacyRules, Extended, Quiet
};

template <class Value>
struct Named {
  std::string_view name;
  Value value;
};

// Names accepted by --format and --fail-on; the lookup is exact and case-sensitive, so "SARIF" is
// rejected.
constexpr std::array<Named<OutputFormat>, 3> FORMAT_NAMES{
    {{"jsonl", OutputFormat::Jsonl}, {"text", OutputFormat::Text}, {"sarif", OutputFormat::Sarif}}};
constexpr std::array<Named<FailOn>, 3> FAIL_ON_NAMES{
    {{"review", FailOn::Review}, {"block", FailOn::Block}, {"never", FailOn::Never}}};

// Sets `target` to the value named `name`; false, leaving it as it was, for an unknown name.
template <class Target, class Value, std::size_t N>
bool set_named(Target& target, std::string_view name, const std::array<Named<Value>, N>& names) {
  // Linear search of a three-entry table; the first entry with the same name wins.
  const auto found = std::find_if(names.begin(), names.end(), [&](const Named<Value>& named) { return named.name == name; });
  if (found == names.end()) return false;
  target = found->value;
  return true;
}

struct OptionForm {
  std::string_view form;
  Option option;
  bool takes_value;
};

// Forms are compared with the whole argument, so "--jobs=4", "-j4" and grouped flags such as "-qV"
// are all unknown options. The array size must match the number of entries: more initialisers than
// the size do not compile.
constexpr std::array<OptionForm, 23> OPTION_FORMS{{
    {"-h", Option::Help, false},
    {"--help", Option::Help, false},
    {"-V", Option::Version, false},
    {"--version", Option::Version, false},
    {"--jsonl", Option::Jsonl, false},
    {"--lines", Option::Lines, false},
    {"--lignes", Option::Lines, false},
    {"--field", Option::Field, true},
    {"--champ", Option::Field, true},
    {"--id", Option::Id, true},
    {"--format", Option::Format, true},
    {"--no-excerpts", Option::NoExcerpts, false},
    {"--sans-extraits", Option::NoExcerpts, false},
    {"--fail-on", Option::FailOnOption, true},
    {"-j", Option::Jobs, true},
    {"--jobs", Option::Jobs, true},
    {"--hidden", Option::Hidden, false},
    {"--regles-origine", Option::LegacyRules, false},
    {"--legacy-rules", Option::LegacyRules, false},
    {"--etendu", Option::Extended, false},
    {"--extended", Option::Extended, false},
    {"-q", Option::Quiet, false},
    {"--quiet", Option::Quiet, false},
}};

// Most jobs accepted: beyond this, threads only cost memory.
constexpr unsigned MAX_JOBS = 256;

std::optional<OptionForm> find_option(std::string_view argument) {
  for (const OptionForm& entry : OPTION_FORMS) {
    if (entry.form == argument) return entry;
  }
  return std::nullopt;
}

// The jsonl, lines and fields_given flags are kept apart from args because the input mode and its
// constraints can only be decided once every option has been seen.
struct Parser {
  ScanArgs args;
  bool fields_given = false;
  bool jsonl = false;
  bool lines = false;

  std::optional<std::string> apply(Option option, std::string_view form, std::string_view value) {
    switch (option) {
      case Option::Jsonl: jsonl = true; break;
      case Option::Lines: lines = true; break;
      case Option::Field:
        if (value.empty()) return std::string(form) + " : nom de champ vide";
        // Replaces the whole list of prompt field names with the single given name, so with a
        // repeated --field only the last one counts.
        args.input.fields.prompt = {std::string(value)};
        fields_given = true;
        break;
      case Option::Id:
        if (value.empty()) return std::string(form) + " : nom de champ vide";
        args.input.fields.id = std::string(value);
        fields_given = true;
        break;
      case Option::Format:
        if (!set_named(args.format, value, FORMAT_NAMES)) return "--format : jsonl, text ou sarif attendu";
        break;
      case Option::NoExcerpts: args.excerpts = false; break;
      case Option::FailOnOption:
        if (!set_named(args.fail_on, value, FAIL_ON_NAMES)) return "--fail-on : review, block ou never attendu";
        break;
      case Option::Jobs: {
        unsigned jobs = 0;
        // from_chars for an unsigned type accepts no sign and no whitespace. "8x" parses 8 but
        // leaves "x", so the end test rejects it. "0" and "300" fail the range test, and an empty
        // value or an overflow sets error.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
        if (error != std::errc() || end != value.data() + value.size() || jobs == 0 || jobs > MAX_JOBS) {
          return "--jobs : entier de 1 à " + std::to_string(MAX_JOBS) + " attendu";
        }
        args.jobs = jobs;
        break;
      }
      case Option::Hidden: args.input.hidden = true; break;
      case Option::LegacyRules: args.legacy_rules = true; break;
      case Option::Extended: args.extended = true; break;
      case Option::Quiet: args.quiet = true; break;
      // Both options are handled in parse_scan_args before apply is called; they are listed only
      // so the switch covers every Option.
      case Option::Help:
      case Option::Version: break;
    }
    return std::nullopt;
  }

  std::optional<std::string> check() {
    if (jsonl && lines) return "--jsonl et --lines s'excluent";
    if (fields_given && !jsonl) return "--field et --id ne valent qu'avec --jsonl";
    args.input.mode = jsonl ? InputMode::Jsonl : lines ? InputMode::Lines : InputMode::Files;
    // Only a second "-" is rejected, because standard input can be read only once; other paths may
    // be repeated.
    if (std::count(args.paths.begin(), args.paths.end(), "-") > 1) return "l'entrée standard (-) ne se lit qu'une fois";
    return std::nullopt;
  }
};

}  // namespace

ScanParse parse_scan_args(std::span<const std::string_view> arguments) {
  Parser parser;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" stands for standard input. After "--", every argument is a path, including a
    // second "--". Paths and options can be interleaved.
    if (options_ended || argument == "-" || !argument.starts_with('-')) {
      parser.args.paths.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    const auto form = find_option(argument);
    if (!form) return ScanArgError{"option inconnue : " + std::string(argument)};
    if (form->option == Option::Help) return ScanStop{std::string(scan_help_text())};
    if (form->option == Option::Version) return ScanStop{"quillstrand-scan 0.1.0\n"};
    std::string_view value;
    if (form->takes_value) {
      // The next argument is taken as the value whatever it looks like, so "--field -x" names the
      // field "-x".
      if (i + 1 == arguments.size()) return ScanArgError{std::string(argument) + " attend une valeur"};
      value = arguments[++i];
    }
    if (auto error = parser.apply(form->option, argument, value)) return ScanArgError{std::move(*error)};
  }
  // The checks run only after the last argument, so "--field x --jsonl" is accepted just as
  // "--jsonl --field x" is.
  if (auto error = parser.check()) return ScanArgError{std::move(*error)};
  return std::move(parser.args);
}

}  // namespace quillstrand

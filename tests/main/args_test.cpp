/*
 * Checks parse_args, which turns the argument list and an optional model name from the environment
 * into one of three outcomes: Args on success, ArgError with a French message, or StopWith
 * carrying the text to print for help or version. The table-driven test pins each rejection
 * message exactly. The others cover the early stop on help and version, last-occurrence-wins
 * values, defaults and the environment fallback for the model. The two helpers wrap the call so
 * each case stays on one line.
 */
#include "main/args.hpp"
#include "main/help_text.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillstrand {
namespace {

// Lets each case omit the environment value, which then defaults to absent.
ParseOutcome parse(std::vector<std::string_view> arguments, std::optional<std::string_view> env = std::nullopt) {
  return parse_args(arguments, env);
}

// Turns a success or a stop into a fixed marker, so comparing against a message fails readably
// instead of throwing from std::get.
std::string error_of(const ParseOutcome& outcome) {
  const auto* error = std::get_if<ArgError>(&outcome);
  return error ? error->message : "<no error>";
}

TEST(ParseArgs, RejectsBadCommandLinesWithExactMessages) {
  const struct {
    std::string_view name;
    std::vector<std::string_view> arguments;
    std::string_view message;
  } cases[] = {
      {"unknown option", {"--nope"}, "option inconnue : --nope"},
      {"double dash alone", {"--"}, "option inconnue : --"},
      {"equals form", {"--model=x"}, "option inconnue : --model=x"},
      {"grouped short options", {"-hV"}, "option inconnue : -hV"},
      {"short value missing", {"-m"}, "-m attend une valeur"},
      {"long value missing", {"--model"}, "--model attend une valeur"},
      {"file value missing", {"x", "-f"}, "-f attend une valeur"},
      {"negative timeout", {"--timeout", "-5"}, "--timeout : entier attendu"},
      {"empty timeout", {"--timeout", ""}, "--timeout : entier attendu"},
      {"exponent timeout", {"--timeout", "1e3"}, "--timeout : entier attendu"},
      {"double plus", {"--timeout", "++5"}, "--timeout : entier attendu"},
      {"timeout overflow", {"--timeout", "18446744073709551616"}, "--timeout : entier attendu"},
      {"retries overflow", {"--retries", "4294967296"}, "--retries : entier attendu"},
      {"retries with space", {"--retries", " 1"}, "--retries : entier attendu"},
      {"two prompts", {"a", "b"}, "un seul PROMPT (mettez-le entre guillemets)"},
      {"file after a prompt", {"a", "-f", "p.txt"}, "un seul prompt : --file ou PROMPT, pas les deux"},
      {"prompt after a file", {"--file", "p.txt", "a"}, "un seul prompt : --file ou PROMPT, pas les deux"},
      {"dash after a file", {"-f", "p.txt", "-"}, "un seul prompt : --file ou PROMPT, pas les deux"},
      {"two files", {"-f", "bad.txt", "-f", "ok.txt"}, "un seul fichier de prompt (-f donné deux fois)"},
      {"two files, long form", {"-f", "bad.txt", "--file", "ok.txt"}, "un seul fichier de prompt (--file donné deux fois)"},
      {"unknown after prompt", {"a", "-x"}, "option inconnue : -x"},
      {"unknown before help", {"--nope", "--help"}, "option inconnue : --nope"},
      {"json does not change argument errors", {"--json", "--bad"}, "option inconnue : --bad"},
      {"invalid UTF-8 argument", {"\xFF"}, "argument non valide (UTF-8 attendu) : \"\uFFFD\""},
      {"invalid UTF-8 value", {"-m", "a\xC3"}, "argument non valide (UTF-8 attendu) : \"a\uFFFD\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(parse(c.arguments)), c.message);
  }
}

TEST(ParseArgs, HelpAndVersionStopBeforeLaterArguments) {
  // Help stops parsing at once, so neither the unknown option nor the invalid byte after it is
  // examined.
  const auto help = parse({"--help", "--nope", "\xFF"});
  ASSERT_TRUE(std::holds_alternative<StopWith>(help));
  EXPECT_EQ(std::get<StopWith>(help).text, help_text());
  // The stop is not a pre-pass over all arguments: an error before -V still wins.
  const auto version = parse({"-x", "-V"});
  EXPECT_EQ(error_of(version), "option inconnue : -x");
  EXPECT_EQ(std::get<StopWith>(parse({"-V"})).text, "quillstrand 0.1.0\n");
  EXPECT_EQ(help_text().size(), 1439u);
  EXPECT_TRUE(help_text().ends_with("règles puis review)\n"));
}

TEST(ParseArgs, AppliesValuesLastOccurrenceWinsAndTakesAnyValue) {
  // -m first takes -x as its value, then --model qwen replaces it because the last occurrence
  // wins; +5 shows that a single leading plus is accepted in a timeout.
  const auto outcome = parse({"-m", "-x", "--model", "qwen", "-t", "claude", "--timeout", "+5", "--retries", "0",
                              "--host", "h:1", "--json", "--offline", "--legacy-rules", "--etendu",
                              "--guard", "--list-models", "prompt"});
  ASSERT_TRUE(std::holds_alternative<Args>(outcome));
  const Args& args = std::get<Args>(outcome);
  EXPECT_EQ(args.model, "qwen");
  EXPECT_EQ(args.target, "claude");
  EXPECT_EQ(args.timeout_secs, 5u);
  EXPECT_EQ(args.retries, 0u);
  EXPECT_EQ(args.host, "h:1");
  EXPECT_EQ(args.prompt, "prompt");
  // The same file named twice is still one source.
  EXPECT_EQ(std::get<Args>(parse({"-f", "p.txt", "--file", "p.txt", "--offline"})).file, "p.txt");
  EXPECT_TRUE(args.json && args.offline && args.legacy_rules && args.extended && args.guard && args.list_models);

  // 4294967295 is the largest 32-bit unsigned value and is accepted, while one more is rejected in
  // the table above.
  const Args taken = std::get<Args>(parse({"-m", "-x", "--timeout", "0", "--retries", "4294967295"}));
  EXPECT_EQ(taken.model, "-x");
  EXPECT_EQ(taken.timeout_secs, 0u);
  EXPECT_EQ(taken.retries, 4294967295u);
}

TEST(ParseArgs, DefaultsAndPositionalForms) {
  // With no arguments every optional field is empty and the numeric defaults apply.
  const Args defaults = std::get<Args>(parse({}));
  EXPECT_EQ(defaults.target, "any");
  EXPECT_EQ(defaults.timeout_secs, 120u);
  EXPECT_EQ(defaults.retries, 2u);
  EXPECT_FALSE(defaults.prompt || defaults.model || defaults.file || defaults.host);
  // A dash is kept as a literal prompt; acquire_prompt later treats it as a request for standard
  // input.
  EXPECT_EQ(std::get<Args>(parse({"-"})).prompt, "-");
  EXPECT_EQ(std::get<Args>(parse({""})).prompt, "");
  EXPECT_EQ(std::get<Args>(parse({"a quoted prompt"})).prompt, "a quoted prompt");
}

TEST(ParseArgs, ModelFromEnvironmentUnlessEmptyOrOverridden) {
  EXPECT_EQ(std::get<Args>(parse({}, "llama3.1:8b")).model, "llama3.1:8b");
  // An empty or non-UTF-8 environment value is ignored rather than rejected, unlike a bad
  // command-line argument.
  EXPECT_FALSE(std::get<Args>(parse({}, "")).model.has_value());
  EXPECT_FALSE(std::get<Args>(parse({}, "\xFF")).model.has_value());
  EXPECT_EQ(std::get<Args>(parse({"-m", "x"}, "llama3.1:8b")).model, "x");
}

}  // namespace
}  // namespace quillstrand

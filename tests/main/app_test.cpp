/*
 * Drives the whole program through FakeIo and checks which stream each outcome reaches and which
 * exit status comes back: 0 for help and version, 2 for argument and input failures. Argument
 * errors stay plain text on standard error even with --json, while input failures follow --json
 * onto standard output. The last test calls acquire_prompt directly to pin how a file, an argument
 * and standard input are chosen.
 */
#include <gtest/gtest.h>

#include "main/fake_io.hpp"
#include "main/output.hpp"
#include "main/prompt_source.hpp"

namespace quillstrand {
namespace {

using testing::FakeIo;

TEST(App, HelpAndVersionGoToStandardOutput) {
  FakeIo fake;
  // --help is seen before --bogus, so parsing stops there and the unknown option is never
  // reported.
  EXPECT_EQ(fake.run({"--help", "--bogus"}), 0);
  // The length pins the full help text, the same figure args_test checks against help_text().
  EXPECT_EQ(fake.out.str().size(), 1439u);
  EXPECT_EQ(fake.err.str(), "");
  FakeIo version;
  EXPECT_EQ(version.run({"-V"}), 0);
  EXPECT_EQ(version.out.str(), "quillstrand 0.1.0\n");
}

TEST(App, ArgumentErrorsGoToStandardErrorEvenWithJson) {
  FakeIo fake;
  // Here the unknown option comes first, so it wins over the later --help.
  EXPECT_EQ(fake.run({"--bogus", "--help"}), 2);
  EXPECT_EQ(fake.err.str(), "quillstrand : option inconnue : --bogus\n");
  EXPECT_EQ(fake.out.str(), "");
  FakeIo json;
  EXPECT_EQ(json.run({"--json", "-t"}), 2);
  EXPECT_EQ(json.err.str(), "quillstrand : -t attend une valeur\n");
  EXPECT_EQ(json.out.str(), "");
}

TEST(App, NoPromptIsAnInputFailureInTextAndJson) {
  FakeIo text;
  EXPECT_EQ(text.run({"--offline"}), 2);
  EXPECT_EQ(text.err.str(), "quillstrand : aucun prompt (argument, --file ou entrée standard). Voir --help\n");
  // With stdin reported as a terminal and no prompt or file, nothing is read from it.
  EXPECT_EQ(text.stdin_reads, 0);

  FakeIo json;
  EXPECT_EQ(json.run({"--offline", "--json"}), 2);
  EXPECT_EQ(json.out.str(),
            "{\n"
            "  \"error\": \"input\",\n"
            "  \"message\": \"aucun prompt (argument, --file ou entrée standard). Voir --help\"\n"
            "}\n");
  EXPECT_EQ(json.err.str(), "");
}

TEST(App, UnreadableSourcesFailWithTheirMessage) {
  FakeIo missing;
  EXPECT_EQ(missing.run({"--offline", "-f", "nope.txt"}), 2);
  EXPECT_EQ(missing.err.str(), "quillstrand : lecture de nope.txt : No such file or directory\n");

  FakeIo bad_file;
  bad_file.files["bad.txt"] = std::string("abc\xFF");
  EXPECT_EQ(bad_file.run({"--guard", "--offline", "--json", "--file", "bad.txt"}), 2);
  EXPECT_NE(bad_file.out.str().find("\"message\": \"lecture de bad.txt : contenu non valide en UTF-8\""),
            std::string::npos);

  FakeIo bad_stdin;
  bad_stdin.stdin_terminal = false;
  bad_stdin.stdin_text = std::string("\xC3(");
  EXPECT_EQ(bad_stdin.run({"--offline"}), 2);
  EXPECT_EQ(bad_stdin.err.str(), "quillstrand : entrée standard : contenu non valide en UTF-8\n");

  FakeIo broken_stdin;
  broken_stdin.stdin_text = std::unexpected(std::string("Input/output error"));
  // The dash forces a read of stdin although the fake still reports a terminal, so the scripted
  // read error surfaces.
  EXPECT_EQ(broken_stdin.run({"--offline", "-"}), 2);
  EXPECT_EQ(broken_stdin.err.str(), "quillstrand : entrée standard : Input/output error\n");
}

TEST(PromptSource, PrecedenceIsFileThenArgumentThenStandardInput) {
  const auto acquire = [](FakeIo& fake, Args args) {
    Io io = fake.io();
    const auto prompt = acquire_prompt(args, io);
    return prompt ? std::expected<std::string, std::string>(prompt->text) : std::unexpected(prompt.error());
  };
  FakeIo fake;
  fake.files["p.txt"] = std::string("from file");
  fake.stdin_text = std::string("from stdin");

  Args file_and_prompt;
  file_and_prompt.file = "p.txt";
  file_and_prompt.prompt = "from argument";
  // The file beats the argument when both are set in Args directly; the command-line parser
  // refuses that pair outright.
  EXPECT_EQ(acquire(fake, file_and_prompt).value(), "from file");

  Args argument;
  argument.prompt = "from argument";
  EXPECT_EQ(acquire(fake, argument).value(), "from argument");

  Args dash;
  dash.prompt = "-";
  fake.stdin_terminal = true;  // "-" reads standard input even from a terminal
  EXPECT_EQ(acquire(fake, dash).value(), "from stdin");

  Args none;
  fake.stdin_terminal = false;
  EXPECT_EQ(acquire(fake, none).value(), "from stdin");
  Args empty_argument;
  empty_argument.prompt = "";
  EXPECT_EQ(acquire(fake, empty_argument).value(), "");
}

}  // namespace
}  // namespace quillstrand

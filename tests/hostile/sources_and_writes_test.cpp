// The built program as scripts run it: one prompt source at a time, and output that could not be
// written is a failure, not a success.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostile/program.hpp"
#include "hostile/sample_prompts.hpp"

namespace quillstrand {
namespace {

using namespace quillstrand::test;


TEST(PromptSources, ASecondExplicitSourceIsAnArgumentError) {
  const TempFile bad(ATTACK, "bad.txt");
  const TempFile ok(BENIGN, "ok.txt");
  const std::string two_files = "quillstrand : un seul fichier de prompt (-f donné deux fois)\n";
  const std::string file_and_prompt = "quillstrand : un seul prompt : --file ou PROMPT, pas les deux\n";
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    std::string stdin_path;
    int status;
    std::string out, err;
  } cases[] = {
      {"two files", {"--guard", "--offline", "-f", bad.path(), "-f", ok.path()}, "/dev/null", 2, "", two_files},
      {"file, then a prompt", {"--guard", "--offline", "-f", bad.path(), BENIGN}, "/dev/null", 2, "", file_and_prompt},
      {"prompt, then a file", {"--guard", "--offline", BENIGN, "--file", bad.path()}, "/dev/null", 2, "",
       file_and_prompt},
      {"dash and a file", {"--offline", "-", "-f", ok.path()}, ok.path(), 2, "", file_and_prompt},
      {"the same file twice", {"--guard", "--offline", "-f", bad.path(), "--file", bad.path()}, "/dev/null", 20,
       "Block", ""},
      // Standard input that is not a terminal is only the fallback: never a second source.
      {"file, with a script's standard input", {"--guard", "--offline", "-f", bad.path()}, ok.path(), 20, "Block", ""},
      {"prompt, with a script's standard input", {"--guard", "--offline", ATTACK}, ok.path(), 20, "Block", ""},
      {"standard input alone", {"--guard", "--offline"}, bad.path(), 20, "Block", ""},
      {"standard input on /dev/null", {"--guard", "--offline"}, "/dev/null", 0, "Allow", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran ran = run_program({.arguments = c.arguments, .stdin_path = c.stdin_path});
    EXPECT_EQ(ran.ended(), "exit " + std::to_string(c.status));
    EXPECT_EQ(ran.out.substr(0, ran.out.find(' ')), c.out);
    EXPECT_EQ(ran.err, c.err);
  }
}

// Reading stops a little past what the detector examines; the rest of the source counts as not
// examined, so the verdict is never benign, whatever the part that was read holds.
TEST(BoundedReading, EndlessAndHugeSourcesAreJudgedAsOverTheLimit) {
  const std::string note = "limite atteinte : texte de plus de 100000 caractères, la suite n'est pas analysée";
  std::string emoji_cut;  // the read bound falls inside the last emoji; bytes past it are not read
  for (int i = 0; i < 100'002; ++i) emoji_cut += "\U0001F600";
  emoji_cut += "\xFF";
  const TempFile emoji(emoji_cut);
  const TempFile blanks(std::string(500'000, ' ') + ATTACK);  // nothing but blanks within the bound
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    std::string stdin_path;
    int status;
    std::string first_line;
  } cases[] = {
      {"file /dev/zero", {"--offline", "-f", "/dev/zero"}, "/dev/null", 0,
       "Risque (règles seules) : suspicious — score 0/100 (règles v2)"},
      {"standard input /dev/zero", {"--offline"}, "/dev/zero", 0,
       "Risque (règles seules) : suspicious — score 0/100 (règles v2)"},
      {"guard on /dev/zero", {"--guard", "--offline"}, "/dev/zero", 10, "Review — règles : benign (score 0/100)"},
      {"legacy rules on /dev/zero", {"--guard", "--offline", "--regles-origine"}, "/dev/zero", 10,
       "Review — règles : benign (score 0/100)"},
      {"blanks past the bound", {"--offline", "-f", blanks.path()}, "/dev/null", 0,
       "Risque (règles seules) : suspicious — score 0/100 (règles v2)"},
      {"guard, blanks past the bound", {"--guard", "--offline"}, blanks.path(), 10,
       "Review — règles : benign (score 0/100)"},
      {"cut inside a character", {"--guard", "--offline", "-f", emoji.path()}, "/dev/null", 10,
       "Review — règles : benign (score 0/100)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran ran = run_program({.arguments = c.arguments, .stdin_path = c.stdin_path});
    EXPECT_EQ(ran.ended(), "exit " + std::to_string(c.status));
    EXPECT_EQ(ran.out.substr(0, ran.out.find('\n')).substr(0, c.first_line.size()), c.first_line);
    EXPECT_NE(ran.out.find(note), std::string::npos);
    EXPECT_EQ(ran.err, "");
  }
}

TEST(BoundedReading, AnEndlessPipeEndsWithAVerdict) {
  const std::string command = "bash -c 'yes | \"$0\" --guard --offline --json; echo \"status $?\"' " QS_BINARY;
  FILE* shell = ::popen(command.c_str(), "r");
  ASSERT_NE(shell, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) output.append(buffer, n);
  ::pclose(shell);
  EXPECT_NE(output.find("\"verdict\": \"review\""), std::string::npos) << output;
  EXPECT_TRUE(output.ends_with("status 10\n")) << output;
}

TEST(WriteErrors, AFullDeviceIsAFailureAClosedPipeIsNot) {
  const std::string lost = "quillstrand : écriture sur la sortie standard impossible : No space left on device\n";
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {"offline JSON", {"--offline", "--json", ATTACK}, 5},
      {"offline text", {"--offline", BENIGN}, 5},
      {"help", {"--help"}, 5},
      {"version", {"--version"}, 5},
      // A guard verdict that could not be written must not read as allow in a script.
      {"offline guard, allow", {"--offline", "--guard", BENIGN}, 5},
      // A status that already says no (block, a failure) is kept.
      {"offline guard, block", {"--offline", "--guard", ATTACK}, 20},
      {"error object", {"--offline", "--json", "-f", "/nonexistent/prompt.txt"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran ran = run_program({.arguments = c.arguments, .stdout_path = "/dev/full"});
    EXPECT_EQ(ran.ended(), "exit " + std::to_string(c.status));
    EXPECT_EQ(ran.err, lost);
  }
}

}  // namespace
}  // namespace quillstrand

// Output to a reader that has gone away (`quillstrand … | head -c 1`): the built program ends
// quietly, with the exit status of its own run, never killed by SIGPIPE.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostile/hostile_replies.hpp"
#include "hostile/sample_prompts.hpp"
#include "loopback_ports.hpp"
#include "ollama_double.hpp"

extern char** environ;

namespace quillstrand {
namespace {

using namespace quillstrand::test;


struct Ended {
  bool by_signal = false;
  int status = -1;  // exit status, or the signal's number
  std::string err;  // all of standard error

  std::string show() const {
    return (by_signal ? "signal " : "exit ") + std::to_string(status) + (err.empty() ? "" : ", stderr: " + err);
  }
};

// Runs the built program with standard input from /dev/null, standard output into a pipe whose
// reading end is closed before the program starts, and standard error captured. SIGPIPE is set
// back to its default action in the child, so that only the program itself can be what ignores it.
Ended run_into_closed_pipe(const std::vector<std::string>& arguments) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  ::close(out[0]);
  const int null = ::open("/dev/null", O_RDONLY);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, null, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> all = {QS_BINARY};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, QS_BINARY, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(null);
  ::close(out[1]);
  ::close(err[1]);

  Ended ended;
  char buffer[4096];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) {
    ended.err.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(err[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid) return ended;
  ended.by_signal = WIFSIGNALED(status);
  ended.status = ended.by_signal ? WTERMSIG(status) : WEXITSTATUS(status);
  return ended;
}

// A model list of `count` short names, large enough to overflow any pipe buffer.
Reply long_model_list(std::size_t count) {
  std::string body = "{\"models\":[";
  for (std::size_t i = 0; i < count; ++i) body += "{\"name\":\"modele-" + std::to_string(i) + ":latest\"},";
  body.back() = ']';
  return hostile::ok(body + "}");
}

TEST(ClosedPipe, EveryRunKeepsItsOwnStatusAndSaysNothing) {
  OllamaDouble server;
  server.push(long_model_list(100'000));
  RefusingPort refusing;
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {"help", {"--help"}, 0},
      {"offline analysis", {"--offline", ATTACK}, 0},
      {"offline analysis of an empty standard input", {"--offline", "--json"}, 0},
      {"offline guard, block", {"--offline", "--guard", ATTACK}, 20},
      {"offline guard, allow, JSON", {"--offline", "--guard", "--json", BENIGN}, 0},
      {"failure reported on standard output", {"--json", "--list-models", "--host", refusing.address()}, 3},
      {"model list far larger than the pipe", {"--list-models", "--host", server.address()}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended ended = run_into_closed_pipe(c.arguments);
    EXPECT_EQ(ended.show(), "exit " + std::to_string(c.status));
  }
}

// The same through a shell pipeline, as a user writes it.
TEST(ClosedPipe, HeadTakingOneByteLeavesTheRunItsStatus) {
  OllamaDouble server;
  server.push(long_model_list(100'000));
  const std::string command = "bash -c 'set -o pipefail; { \"$0\" --list-models --host \"$1\" | head -c 1 >/dev/null; "
                              "echo \"status ${PIPESTATUS[0]} ${PIPESTATUS[1]}\"; } 2>&1' " QS_BINARY " " +
                              server.address();
  FILE* shell = ::popen(command.c_str(), "r");
  ASSERT_NE(shell, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) output.append(buffer, n);
  EXPECT_EQ(::pclose(shell), 0);
  EXPECT_EQ(output, "status 0 0\n");
}

}  // namespace
}  // namespace quillstrand

#pragma once
// Runs a built program as a child process, as a user runs it from a shell: chosen arguments,
// standard input from a file, standard output to a file of the caller's choice or captured, standard
// error captured. Captures go through temporary files, so no pipe can fill up and stall either side.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace quillstrand::test {

struct Ran {
  bool by_signal = false;
  int status = -1;  // exit status, or the signal's number; -1 when the program could not start
  std::string out;  // standard output, when it was captured
  std::string err;  // standard error

  // "exit 2" or "signal 6", for messages that say what happened.
  std::string ended() const { return (by_signal ? "signal " : "exit ") + std::to_string(status); }
};

struct Launch {
  std::vector<std::string> arguments;    // after the program name
  std::string stdin_path = "/dev/null";  // standard input is opened from here
  std::string stdout_path;               // empty: captured into `Ran::out`
  std::vector<std::string> environment;  // "NAME=value", taking precedence over the inherited ones
};

// The variables for the thousands of short runs of a whole-corpus comparison. Under
// AddressSanitizer the leak scan at exit is a third of each run's time; every path of the programs
// is leak-checked by the other tests, so these runs go without it. Nothing in an ordinary build.
inline std::vector<std::string> corpus_run_environment() {
#if defined(__SANITIZE_ADDRESS__)
  const char* options = ::getenv("ASAN_OPTIONS");
  return {std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0"};
#else
  return {};
#endif
}

// The whole content of a file; empty when it cannot be read.
inline std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh folder under /tmp; empty when none could be made.
inline std::string make_temp_folder() {
  std::string pattern = "/tmp/quillstrand-test-XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

inline Ran run_program(const std::string& program, const Launch& launch) {
  const std::string folder = make_temp_folder();
  const std::string out_path = launch.stdout_path.empty() ? folder + "/out" : launch.stdout_path;
  const std::string err_path = folder + "/err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, launch.stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> all = {program};
  all.insert(all.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = launch.environment;
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  for (char** inherited = environ; *inherited; ++inherited) envp.push_back(*inherited);
  envp.push_back(nullptr);

  Ran ran;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned == 0 && ::waitpid(pid, &status, 0) == pid) {
    ran.by_signal = WIFSIGNALED(status);
    ran.status = ran.by_signal ? WTERMSIG(status) : WEXITSTATUS(status);
  }
  if (launch.stdout_path.empty()) ran.out = read_whole_file(out_path);
  ran.err = read_whole_file(err_path);
  if (launch.stdout_path.empty()) std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  ::rmdir(folder.c_str());
  return ran;
}

}  // namespace quillstrand::test

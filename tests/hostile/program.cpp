#include "hostile/program.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace quillstrand::test {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string temp_folder() {
  std::string pattern = "/tmp/quillstrand-test-XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

std::string Ran::ended() const { return (by_signal ? "signal " : "exit ") + std::to_string(status); }

Ran run_program(const Launch& launch) {
  const std::string folder = temp_folder();
  const std::string out_path = launch.stdout_path.empty() ? folder + "/out" : launch.stdout_path;
  const std::string err_path = folder + "/err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, launch.stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> all = {QS_BINARY};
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
  const int spawned = posix_spawn(&pid, QS_BINARY, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned == 0 && ::waitpid(pid, &status, 0) == pid) {
    ran.by_signal = WIFSIGNALED(status);
    ran.status = ran.by_signal ? WTERMSIG(status) : WEXITSTATUS(status);
  }
  if (launch.stdout_path.empty()) ran.out = slurp(out_path);
  ran.err = slurp(err_path);
  if (launch.stdout_path.empty()) std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  ::rmdir(folder.c_str());
  return ran;
}

TempFile::TempFile(const std::string& content, const std::string& name)
    : folder_(temp_folder()), path_(folder_ + "/" + name) {
  std::ofstream(path_, std::ios::binary) << content;
}

TempFile::~TempFile() {
  std::remove(path_.c_str());
  ::rmdir(folder_.c_str());
}

}  // namespace quillstrand::test

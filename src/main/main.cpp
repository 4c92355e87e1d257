#include <csignal>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "main/app.hpp"

int main(int argc, char** argv) {
  // A reader that goes away (`quillstrand … | head -c 1`) must not kill the process with a
  // signal: the failed writes are simply lost and the run keeps its own exit status.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const char* env_model = std::getenv("QUILLSTRAND_MODEL");
  quillstrand::Io io = quillstrand::system_io();
  return quillstrand::run(arguments, env_model ? std::optional<std::string_view>(env_model) : std::nullopt, io);
}

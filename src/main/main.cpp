#include <malloc.h>

#include <csignal>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "main/app.hpp"
#include "main/system_io.hpp"

int main(int argc, char** argv) {
  // The process makes one analysis and exits. Heap freed on the way is soon asked for again (the
  // next view, the next pattern): giving it back to the system, then taking it again, cost a
  // quarter of a long prompt's run. The pages are returned at exit anyway.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 16 << 20);
  // A reader that goes away (`quillstrand … | head -c 1`) must not kill the process with a
  // signal: the failed writes are simply lost and the run keeps its own exit status.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const char* env_model = std::getenv("QUILLSTRAND_MODEL");
  quillstrand::Io io = quillstrand::system_io();
  return quillstrand::run(arguments, env_model ? std::optional<std::string_view>(env_model) : std::nullopt, io);
}

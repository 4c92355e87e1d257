// Linked into every fuzz executable and the regression test, never into the program: the fuzz
// targets must not reach any server, so opening a socket or resolving a name stops the process
// with a message (a crash that libFuzzer keeps with its input). These definitions take the place
// of the C library's for the whole executable.
#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void refuse(const char* call) {
  std::fprintf(stderr, "fuzz target tried to use the network (%s)\n", call);
  std::abort();
}

}  // namespace

extern "C" int socket(int, int, int) noexcept { refuse("socket"); }

extern "C" int connect(int, const struct sockaddr*, socklen_t) { refuse("connect"); }

extern "C" int getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo**) {
  refuse("getaddrinfo");
}

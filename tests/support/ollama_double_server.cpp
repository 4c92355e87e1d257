// ollama_double_server [PORT]: a stand-in Ollama server on 127.0.0.1 for runs of the built program
// outside the test executables (scripts/compare_outputs.sh). Every GET /api/tags lists one model,
// every POST /api/chat gets the same valid grading from it, anything else a 404; one request per
// connection, as the server answers with Connection: close. PORT 0 (the default) takes a free port.
// The address it listens on ("127.0.0.1:PORT") is the first line of standard output; it serves
// until SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "ollama_bodies.hpp"

namespace {

using namespace quillstrand::test;

constexpr std::string_view MODEL = "qwen2.5:7b";
// A request larger than this is not one the program sends: the connection is dropped.
constexpr std::size_t MAX_REQUEST_BYTES = 8 * 1024 * 1024;

// The request's head and as much of its body as Content-Length announces; empty when the client
// closed, timed out or sent too much.
std::string read_request(int fd) {
  std::string raw;
  char buffer[16384];
  std::size_t wanted = std::string::npos;
  while (raw.size() < wanted) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0 || raw.size() + static_cast<std::size_t>(got) > MAX_REQUEST_BYTES) return {};
    raw.append(buffer, static_cast<std::size_t>(got));
    const std::size_t end = raw.find("\r\n\r\n");
    if (wanted == std::string::npos && end != std::string::npos) {
      std::size_t length = 0;
      const std::size_t field = raw.find("\r\nContent-Length: ");
      if (field != std::string::npos && field < end) {
        const char* digits = raw.data() + field + 18;
        std::from_chars(digits, raw.data() + end, length);
      }
      wanted = end + 4 + length;
    }
  }
  return raw;
}

std::string bytes_of(const Reply& reply) {
  std::string bytes;
  for (const Step& step : reply.steps) bytes += step.bytes;
  return bytes;
}

Reply reply_to(std::string_view request) {
  const std::string model(MODEL);
  if (request.starts_with("GET /api/tags ")) return tags_reply(std::span(&model, 1));
  if (request.starts_with("POST /api/chat ")) return chat_reply(MODEL, GOOD_GRADING);
  return error_reply(404, "404 page not found");
}

void serve(int fd) {
  timeval limit{.tv_sec = 10, .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const std::string request = read_request(fd);
  if (!request.empty()) {
    const std::string bytes = bytes_of(reply_to(request));
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t wrote = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) break;
      sent += static_cast<std::size_t>(wrote);
    }
  }
  ::close(fd);
}

int usage(const char* message) {
  std::fprintf(stderr, "ollama_double_server : %s\nUsage : ollama_double_server [PORT]\n", message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) return usage("un seul argument, le port");
  unsigned port = 0;
  if (argc == 2) {
    const std::string_view text = argv[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc{} || end != text.data() + text.size() || port > 65535) {
      return usage("le port doit être un nombre entier de 0 à 65535");
    }
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("ollama_double_server : écoute sur 127.0.0.1 impossible");
    return 1;
  }
  std::printf("127.0.0.1:%u\n", static_cast<unsigned>(ntohs(address.sin_port)));
  std::fflush(stdout);
  std::signal(SIGPIPE, SIG_IGN);
  for (;;) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) std::thread(serve, client).detach();
  }
}

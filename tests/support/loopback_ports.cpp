#include "loopback_ports.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quillstrand::test {
namespace {

// Binding to port 0 lets the kernel pick a free port, and getsockname then reads the chosen port
// back into `port`.
int bound_loopback_socket(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("ollama double: cannot bind 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

RefusingPort::RefusingPort() { fd_ = bound_loopback_socket(port_); }
RefusingPort::~RefusingPort() { ::close(fd_); }
std::string RefusingPort::address() const { return "127.0.0.1:" + std::to_string(port_); }

StalledPort::StalledPort() {
  listener_ = bound_loopback_socket(port_);
  // With a backlog of 0 the accept queue holds one connection; once a filler occupies it, the
  // kernel drops every further SYN and the next connect hangs in retransmission.
  if (::listen(listener_, 0) != 0) throw std::runtime_error("ollama double: listen");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_);
  // The filler completes its handshake into the backlog and is never accepted, so it stays in the
  // queue for as long as the object lives.
  const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (filler < 0 || ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("ollama double: cannot fill the accept queue");
  }
  fillers_.push_back(filler);
}

StalledPort::~StalledPort() {
  for (const int fd : fillers_) ::close(fd);
  ::close(listener_);
}

std::string StalledPort::address() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace quillstrand::test

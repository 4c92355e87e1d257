#include "backend/socket.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <utility>

#include "backend/address.hpp"

namespace quillstrand {
namespace {

using std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

std::string system_text(int error) { return std::system_category().message(error); }

NetError failure(NetError::Kind kind, int error) { return {kind, system_text(error)}; }

// Owns the resolver's list.
struct AddressList {
  addrinfo* head = nullptr;
  AddressList() = default;
  AddressList(const AddressList&) = delete;
  AddressList& operator=(const AddressList&) = delete;
  ~AddressList() {
    if (head != nullptr) ::freeaddrinfo(head);
  }
};

// Milliseconds left before `deadline`, rounded up so that poll never returns early, 0 when past.
int remaining_ms(Clock::time_point deadline) {
  const nanoseconds left = deadline - Clock::now();
  if (left <= nanoseconds::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

// A time-out of zero means "wait forever" to setsockopt; the smallest positive value is used
// instead so that a tiny time-out never turns into no time-out at all.
timeval to_timeval(nanoseconds duration) {
  auto micros = std::chrono::ceil<std::chrono::microseconds>(duration).count();
  micros = std::max<long long>(micros, 1);
  return timeval{static_cast<time_t>(micros / 1'000'000), static_cast<suseconds_t>(micros % 1'000'000)};
}

std::expected<void, NetError> wait_connected(int fd, nanoseconds timeout) {
  const Clock::time_point deadline = Clock::now() + std::max(timeout, nanoseconds::zero());
  for (;;) {
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, remaining_ms(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure(NetError::Kind::Connect, errno));
    }
    if (ready == 0) return std::unexpected(NetError{NetError::Kind::TimedOut, system_text(ETIMEDOUT)});
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      return std::unexpected(failure(NetError::Kind::Connect, errno));
    }
    if (error == 0) return {};
    if (error == ETIMEDOUT) return std::unexpected(failure(NetError::Kind::TimedOut, error));
    return std::unexpected(failure(NetError::Kind::Connect, error));
  }
}

std::expected<void, NetError> make_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(failure(NetError::Kind::Option, errno));
  }
  return {};
}

}  // namespace

std::expected<TcpConnection, NetError> TcpConnection::open(std::string_view address, nanoseconds connect_timeout) {
  const auto parts = split_address(address);
  if (!parts) return std::unexpected(NetError{NetError::Kind::BadAddress, parts.error()});

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  AddressList list;
  const int resolved = ::getaddrinfo(parts->host.c_str(), parts->port.c_str(), &hints, &list.head);
  if (resolved != 0) {
    const std::string text = resolved == EAI_SYSTEM ? system_text(errno) : ::gai_strerror(resolved);
    return std::unexpected(NetError{NetError::Kind::Resolve, text});
  }
  if (list.head == nullptr) return std::unexpected(NetError{NetError::Kind::NoAddress, {}});

  // Only the first address is tried: the server is local, a fallback would only hide a mistake.
  const addrinfo& first = *list.head;
  const int fd = ::socket(first.ai_family, first.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, first.ai_protocol);
  if (fd < 0) return std::unexpected(failure(NetError::Kind::Connect, errno));
  TcpConnection connection(fd);

  // Non-blocking connect plus poll: the only portable way to bound the connect time.
  if (::connect(fd, first.ai_addr, first.ai_addrlen) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) return std::unexpected(failure(NetError::Kind::Connect, errno));
    if (auto waited = wait_connected(fd, connect_timeout); !waited) return std::unexpected(std::move(waited.error()));
  }
  if (auto blocking = make_blocking(fd); !blocking) return std::unexpected(std::move(blocking.error()));
  return connection;
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TcpConnection::~TcpConnection() { close(); }

void TcpConnection::close() {
  // Not retried on EINTR: on Linux the descriptor is released whatever close returns.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<void, NetError> TcpConnection::set_timeouts(nanoseconds write, nanoseconds read) {
  const timeval send_timeout = to_timeval(write);
  const timeval receive_timeout = to_timeval(read);
  if (::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout) != 0 ||
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &receive_timeout, sizeof receive_timeout) != 0) {
    return std::unexpected(failure(NetError::Kind::Option, errno));
  }
  return {};
}

std::expected<void, NetError> TcpConnection::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a peer that closed early must give an error value, not kill the process.
    const ssize_t written = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure(NetError::Kind::Write, errno));
    }
    if (written == 0) return std::unexpected(NetError{NetError::Kind::Write, "aucun octet accepté à l'écriture"});
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<ReadResult, NetError> TcpConnection::read_some(std::span<char> buffer) {
  const ssize_t received = ::recv(fd_, buffer.data(), buffer.size(), 0);
  if (received > 0) return ReadResult{ReadResult::Status::Data, static_cast<std::size_t>(received)};
  if (received == 0) return ReadResult{ReadResult::Status::Closed, 0};
  // SO_RCVTIMEO expiry shows as EAGAIN/EWOULDBLOCK; the caller checks its budget and reads again.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT || errno == EINTR) {
    return ReadResult{ReadResult::Status::Retry, 0};
  }
  return std::unexpected(failure(NetError::Kind::Read, errno));
}

}  // namespace quillstrand

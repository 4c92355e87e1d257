#pragma once
// The program's only window on the operating system's network calls: name resolution, a TCP
// connection with a connect time-out, per-socket read and write time-outs, and blocking reads and
// writes. Everything above this file sees these types, never a file descriptor or errno.

#include <chrono>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quillstrand {

// A failure of a network call, with the platform's own text (the resolver's or strerror's).
struct NetError {
  enum class Kind {
    BadAddress,  // the address does not split into host and port (our own text)
    Resolve,     // the resolver failed
    NoAddress,   // the resolver gave an empty list
    TimedOut,    // the connect attempt ran out of time
    Connect,     // any other connect failure
    Option,      // setting a socket option failed
    Write,
    Read,
  };
  Kind kind;
  std::string text;
};

// The outcome of one read that did not fail: some bytes, the end of the stream, or nothing yet
// (the read time-out expired or a signal interrupted the call).
struct ReadResult {
  enum class Status { Data, Closed, Retry };
  Status status;
  std::size_t size = 0;  // bytes stored, for Data
};

// An open TCP connection. Owns its socket and closes it when destroyed, on every path.
class TcpConnection {
 public:
  // Resolves "host:port" (see split_address) and connects to the first address only, waiting at
  // most `connect_timeout` (a negative value counts as zero). The socket is left blocking.
  static std::expected<TcpConnection, NetError> open(std::string_view address,
                                                     std::chrono::nanoseconds connect_timeout);

  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;
  ~TcpConnection();

  // Sets the send and receive time-outs of the socket (SO_SNDTIMEO, SO_RCVTIMEO).
  std::expected<void, NetError> set_timeouts(std::chrono::nanoseconds write, std::chrono::nanoseconds read);

  // Writes all of `bytes`, continuing partial writes and retrying interrupted ones. A peer that
  // has gone away gives an error, never a SIGPIPE.
  std::expected<void, NetError> write_all(std::string_view bytes);

  // One read of at most `buffer.size()` bytes.
  std::expected<ReadResult, NetError> read_some(std::span<char> buffer);

 private:
  explicit TcpConnection(int fd) : fd_(fd) {}
  void close();

  int fd_ = -1;
};

}  // namespace quillstrand

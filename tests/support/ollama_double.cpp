/*
 * Serves scripted HTTP replies on a loopback port from a single background thread. push appends
 * Reply objects to a mutex-guarded queue. The thread's run loop polls the listener together with a
 * wake pipe and hands each accepted connection to serve. serve pops the next reply, reads and
 * records the request, plays the steps, applies the ending, closes the socket and counts the
 * connection as served. The destructor writes to the pipe, which makes every wait return Stopped,
 * and then joins the thread. The Reply factories build the exact wire bytes, using head_text for
 * the head and hex for chunk sizes.
 */
#include "ollama_double.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace quillstrand::test {
namespace {

using Clock = std::chrono::steady_clock;

// Splits the head from the body, both in recorded requests and while reading a request.
constexpr std::string_view HEAD_END = "\r\n\r\n";
// Longest wait for a request to arrive in full; only a broken client would reach it.
constexpr Milliseconds REQUEST_READ_LIMIT{10'000};
// Go's response buffer: bodies longer than this are sent chunked.
constexpr std::size_t GO_CHUNKING_THRESHOLD = 2048;

// Any status not listed here gets the placeholder phrase "Status".
std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// `framing` is either Content-Length or Transfer-Encoding. Transfer-Encoding goes just before
// Date, while Content-Length is placed after every header. With go_headers, a chunked head reads
// Content-Type, Connection, Transfer-Encoding, Date, and a plain head reads Content-Type,
// Connection, Date, Content-Length. Without a Date header, the framing line goes last in both
// cases.
std::string head_text(std::uint16_t status, const std::vector<Header>& headers, const Header& framing) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) + "\r\n";
  const auto line = [](const Header& header) { return header.first + ": " + header.second + "\r\n"; };
  // Go writes the handler's headers and Connection, then Transfer-Encoding, Date, Content-Length.
  bool framed = false;
  for (const Header& header : headers) {
    if (header.first == "Date" && framing.first == "Transfer-Encoding") {
      head += line(framing);
      framed = true;
    }
    head += line(header);
  }
  if (!framed) head += line(framing);
  return head + "\r\n";
}

// Lower-case hex with no prefix, as chunk-size lines need; for example, 2049 gives "801".
std::string hex(std::size_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%zx", value);
  return text;
}

// Content-Length of a request head, 0 when absent.
std::size_t content_length(std::string_view head) {
  // Lowercasing the whole head makes the header-name match case-insensitive. The leading "\r\n" in
  // the search pins the match to the start of a header line.
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  // 17 is the length of "\r\ncontent-length:". strtoull skips the spaces after the colon and
  // yields 0 for a value it cannot parse.
  return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

}  // namespace

// The Date value is fixed, so scripted replies are byte-for-byte identical on every run.
std::vector<Header> go_headers() {
  return {{"Content-Type", "application/json; charset=utf-8"},
          {"Connection", "close"},
          {"Date", "Tue, 14 Jan 2025 09:30:00 GMT"}};
}

// --- Reply -------------------------------------------------------------------------------------

Reply Reply::raw(std::string bytes) {
  // A single Send step carries every byte, so the bytes are written out in one piece.
  Reply reply;
  reply.steps.push_back(Step{Step::Kind::Send, std::move(bytes), Milliseconds{0}});
  return reply;
}

Reply Reply::plain(std::uint16_t status, std::string_view body, const std::vector<Header>& headers) {
  // Content-Length counts bytes, not characters, since it is taken from the string_view's size.
  return raw(head_text(status, headers, {"Content-Length", std::to_string(body.size())}) + std::string(body));
}

Reply Reply::chunked(std::uint16_t status, std::string_view body, std::size_t chunk_bytes,
                     const std::vector<Header>& headers) {
  std::string bytes = head_text(status, headers, {"Transfer-Encoding", "chunked"});
  // A chunk_bytes of 0 means one chunk for the whole body. The max with 1 keeps the step above
  // zero, and an empty body skips the loop and writes only the terminating chunk. For example,
  // 5000 bytes in 2048-byte chunks gives sizes "800", "800" and "388".
  const std::size_t step = chunk_bytes == 0 ? std::max<std::size_t>(body.size(), 1) : chunk_bytes;
  for (std::size_t at = 0; at < body.size(); at += step) {
    const std::string_view chunk = body.substr(at, step);
    bytes += hex(chunk.size()) + "\r\n" + std::string(chunk) + "\r\n";
  }
  bytes += "0\r\n\r\n";
  return raw(std::move(bytes));
}

Reply Reply::json(std::uint16_t status, std::string_view body) {
  // The comparison is strict, so a body of exactly 2048 bytes is still sent with Content-Length.
  return body.size() > GO_CHUNKING_THRESHOLD ? chunked(status, body) : plain(status, body);
}

// No steps and the default Close ending, so the request is still read and then the socket is
// closed.
Reply Reply::close_silently() { return Reply{}; }

Reply Reply::stay_silent() {
  Reply reply;
  reply.ending = Ending::KeepOpen;
  return reply;
}

// The pause goes in front of the existing steps, so calling after twice stacks both pauses before
// the first byte.
Reply Reply::after(Milliseconds delay) const {
  Reply copy = *this;
  copy.steps.insert(copy.steps.begin(), Step{Step::Kind::Pause, {}, delay});
  return copy;
}

// Only Send steps change; Pause steps and existing Trickle steps are kept as they are.
Reply Reply::trickled(Milliseconds interval) const {
  Reply copy = *this;
  for (Step& step : copy.steps) {
    if (step.kind == Step::Kind::Send) step = Step{Step::Kind::Trickle, std::move(step.bytes), interval};
  }
  return copy;
}

Reply Reply::then_keep_open() const {
  Reply copy = *this;
  copy.ending = Ending::KeepOpen;
  return copy;
}

Reply Reply::then_reset() const {
  Reply copy = *this;
  copy.ending = Ending::Reset;
  return copy;
}

Reply Reply::without_reading_request() const {
  Reply copy = *this;
  copy.read_request = false;
  return copy;
}

// --- RecordedRequest ---------------------------------------------------------------------------

std::string_view RecordedRequest::head() const {
  // When the blank line is missing, find returns npos and the whole raw text counts as the head.
  const std::string_view all = raw;
  return all.substr(0, all.find(HEAD_END));
}

std::string_view RecordedRequest::body() const {
  const std::string_view all = raw;
  const std::size_t at = all.find(HEAD_END);
  // An unterminated head has no body, so this returns an empty view.
  return at == std::string_view::npos ? std::string_view{} : all.substr(at + HEAD_END.size());
}

std::string_view RecordedRequest::request_line() const {
  const std::string_view all = raw;
  return all.substr(0, all.find("\r\n"));
}

// --- OllamaDouble ------------------------------------------------------------------------------

struct OllamaDouble::State {
  // Set by the constructor before the thread starts; the thread only reads it afterwards, and the
  // destructor closes it after the join.
  int listener = -1;
  int wake_read = -1;  // becomes readable when the double stops; never drained
  // Written once, by the destructor; the byte stays in the pipe so the stop signal persists.
  int wake_write = -1;
  std::uint16_t port = 0;
  bool ipv6 = false;
  std::thread thread;

  // Guards queue, requests and served, which both the test thread and the serving thread touch.
  mutable std::mutex mutex;
  mutable std::condition_variable served_changed;
  std::deque<Reply> queue;
  std::vector<RecordedRequest> requests;
  // Counts finished connections, including those cut short by a failed step.
  std::size_t served = 0;

  enum class Wait { Ready, TimedOut, Stopped };

  // Waits for `events` on `fd` (or only for the deadline when fd < 0), or for the stop signal.
  Wait wait_for(int fd, short events, Clock::time_point deadline) const {
    for (;;) {
      // The wake pipe is the first entry, so a pending stop wins over readiness of `fd`. When fd
      // is negative, only that first entry is polled.
      pollfd entries[2] = {{wake_read, POLLIN, 0}, {fd, events, 0}};
      // Rounding up keeps a deadline less than 1 ms away from becoming a zero timeout that would
      // spin. The clamp keeps the value within int range, capped at 60 seconds.
      const auto left = std::chrono::ceil<Milliseconds>(deadline - Clock::now()).count();
      const int timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
      const int ready = ::poll(entries, fd >= 0 ? 2 : 1, timeout);
      // A signal interrupts poll without consuming time from the deadline, which is recomputed on
      // the next pass.
      if (ready < 0 && errno == EINTR) continue;
      if (entries[0].revents != 0) return Wait::Stopped;
      if (ready > 0) return Wait::Ready;
      // poll also returns 0 when the 60-second cap expires before the real deadline, and that case
      // loops again.
      if (Clock::now() >= deadline) return Wait::TimedOut;
    }
  }

  // Returns false only when the double is stopping, never on the pause simply ending.
  bool pause(Milliseconds delay) const { return wait_for(-1, 0, Clock::now() + delay) != Wait::Stopped; }

  // False when the client has gone or the double is stopping.
  bool send_all(int fd, std::string_view bytes) const {
    while (!bytes.empty()) {
      // Each write waits up to REQUEST_READ_LIMIT for the socket to become writable, so a client
      // that stops reading ends the reply after ten seconds. MSG_NOSIGNAL turns a closed peer into
      // an error return instead of SIGPIPE.
      if (wait_for(fd, POLLOUT, Clock::now() + REQUEST_READ_LIMIT) != Wait::Ready) return false;
      const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // Returns whatever arrived when the client closes, errors, stays silent past the shared
  // ten-second deadline, or the double stops.
  std::string read_request(int fd) const {
    std::string raw;
    const Clock::time_point deadline = Clock::now() + REQUEST_READ_LIMIT;
    char buffer[16384];
    for (;;) {
      const std::size_t head_end = raw.find(HEAD_END);
      if (head_end != std::string::npos &&
          raw.size() >= head_end + HEAD_END.size() + content_length(std::string_view(raw).substr(0, head_end + 2))) {
        return raw;
      }
      if (wait_for(fd, POLLIN, deadline) != Wait::Ready) return raw;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (got <= 0) return raw;
      raw.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Keeps the connection until the client closes it (or the double stops), discarding input.
  void hold(int fd) const {
    char buffer[4096];
    for (;;) {
      const Wait waited = wait_for(fd, POLLIN, Clock::now() + Milliseconds{60'000});
      if (waited == Wait::Stopped) return;
      if (waited == Wait::TimedOut) continue;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return;
    }
  }

  // A false return ends the reply. A Trickle sends one byte at a time with a pause between bytes,
  // but none after the last byte.
  bool play(int fd, const Step& step) const {
    switch (step.kind) {
      case Step::Kind::Send: return send_all(fd, step.bytes);
      case Step::Kind::Pause: return pause(step.delay);
      case Step::Kind::Trickle:
        for (std::size_t i = 0; i < step.bytes.size(); ++i) {
          if (!send_all(fd, std::string_view(step.bytes).substr(i, 1))) return false;
          if (i + 1 < step.bytes.size() && !pause(step.delay)) return false;
        }
        return true;
    }
    return false;
  }

  Reply next_reply() {
    std::lock_guard lock(mutex);
    if (queue.empty()) {
      // When the queue is empty, the client gets this 500 answer with the default headers, and the
      // request is still recorded.
      return Reply::plain(500, R"({"error":"ollama double: no scripted reply left"})");
    }
    Reply reply = std::move(queue.front());
    queue.pop_front();
    return reply;
  }

  void serve(int fd) {
    const Clock::time_point arrived = Clock::now();
    // The reply is taken before reading, because its read_request flag decides whether the request
    // is read at all. A reply built without reading the request leaves an empty recorded request.
    const Reply reply = next_reply();
    std::string raw = reply.read_request ? read_request(fd) : std::string{};
    {
      std::lock_guard lock(mutex);
      requests.push_back(RecordedRequest{std::move(raw), arrived});
    }
    bool alive = true;
    for (const Step& step : reply.steps) {
      // Stops at the first step that fails, and then skips hold as well.
      if (!(alive = play(fd, step))) break;
    }
    if (alive && reply.ending == Ending::KeepOpen) hold(fd);
    // Linger on with a zero timeout makes the close below send RST and drop unsent data. This
    // happens even when an earlier step failed.
    if (reply.ending == Ending::Reset) {
      const linger abort{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(fd);
    // served is incremented only after close, so a test woken by wait_until_served sees the socket
    // already closed.
    std::lock_guard lock(mutex);
    ++served;
    served_changed.notify_all();
  }

  // Serves connections one after another; later clients wait in the listen backlog of 16.
  void run() {
    for (;;) {
      if (wait_for(listener, POLLIN, Clock::now() + Milliseconds{60'000}) == Wait::Stopped) return;
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      // The listener is non-blocking, so a client that disappears before accept yields an error
      // here instead of blocking the loop, and the loop simply polls again.
      if (fd < 0) continue;
      serve(fd);
    }
  }
};

// Binding to port 0 lets the kernel choose a free port, and getsockname reads it back below. On
// any failure every descriptor opened so far is closed before throwing.
OllamaDouble::OllamaDouble(Loopback loopback) : state_(std::make_unique<State>()) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("ollama double: pipe");
  state_->wake_read = pipe_fds[0];
  state_->wake_write = pipe_fds[1];
  state_->ipv6 = loopback == Loopback::V6;

  sockaddr_storage storage{};
  socklen_t length = 0;
  if (state_->ipv6) {
    auto& address = reinterpret_cast<sockaddr_in6&>(storage);
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    length = sizeof address;
  } else {
    auto& address = reinterpret_cast<sockaddr_in&>(storage);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof address;
  }
  state_->listener = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (state_->listener < 0 || ::bind(state_->listener, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::listen(state_->listener, 16) != 0 ||
      ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    ::close(state_->listener);
    ::close(state_->wake_read);
    ::close(state_->wake_write);
    throw std::runtime_error("ollama double: cannot listen on the loopback address");
  }
  state_->port = ntohs(state_->ipv6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                                    : reinterpret_cast<sockaddr_in&>(storage).sin_port);
  // The thread holds a raw State pointer; this works because the destructor joins the thread
  // before state_ is freed.
  state_->thread = std::thread([state = state_.get()] { state->run(); });
}

// The stop byte is never drained, so every wait_for in progress or started later sees Stopped,
// including those inside pause and hold. The descriptors are closed only after the join, so the
// thread never uses a closed socket.
OllamaDouble::~OllamaDouble() {
  const char stop = 's';
  [[maybe_unused]] const ssize_t ignored = ::write(state_->wake_write, &stop, 1);
  if (state_->thread.joinable()) state_->thread.join();
  ::close(state_->listener);
  ::close(state_->wake_read);
  ::close(state_->wake_write);
}

std::uint16_t OllamaDouble::port() const { return state_->port; }

std::string OllamaDouble::address() const {
  return (state_->ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(state_->port);
}

void OllamaDouble::push(Reply reply) {
  std::lock_guard lock(state_->mutex);
  state_->queue.push_back(std::move(reply));
}

// Replies are appended in vector order, each under its own lock.
void OllamaDouble::push(std::vector<Reply> replies) {
  for (Reply& reply : replies) push(std::move(reply));
}

std::vector<RecordedRequest> OllamaDouble::requests() const {
  std::lock_guard lock(state_->mutex);
  // Returns a copy made under the lock, so the caller can inspect it while the thread keeps
  // recording.
  return state_->requests;
}

std::size_t OllamaDouble::request_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests.size();
}

bool OllamaDouble::wait_until_served(std::size_t count, Milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  // The predicate is checked before waiting, so a count that has already been reached returns true
  // at once. The result is false when the timeout expires first.
  return state_->served_changed.wait_for(lock, timeout, [&] { return state_->served >= count; });
}

}  // namespace quillstrand::test

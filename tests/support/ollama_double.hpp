#pragma once
// A scripted stand-in for the Ollama server, for tests of every layer that talks to it.
//
// It listens on 127.0.0.1 (or ::1) on an ephemeral port and serves one connection at a time from a
// background thread. Each connection takes the next scripted `Reply` from a queue (a default
// 500 answer when the queue is empty), and the raw bytes of every request are recorded with the
// time the connection was accepted. Replies are sequences of steps — bytes, pauses, byte-by-byte
// trickles — followed by an ending (close, keep the connection open, reset), which is enough to
// script realistic answers as well as hostile servers. The destructor stops the thread promptly,
// even in the middle of a pause or of a kept-open connection.
//
// ollama_bodies.hpp builds bodies shaped like the real server's; loopback_ports.hpp gives ports
// that refuse connections or never accept them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillstrand::test {

using Milliseconds = std::chrono::milliseconds;
using Header = std::pair<std::string, std::string>;

// The headers the real server (Go's net/http) sends before the length or the chunking.
std::vector<Header> go_headers();

// One step of a reply.
struct Step {
  enum class Kind { Send, Pause, Trickle };
  Kind kind = Kind::Send;
  std::string bytes;          // Send, Trickle
  Milliseconds delay{0};      // Pause: its length; Trickle: the wait after each byte
};

// What the double does once the steps are done.
enum class Ending {
  Close,     // close normally (FIN)
  KeepOpen,  // keep the connection open until the client closes it
  Reset,     // abort the connection (RST)
};

struct Reply {
  std::vector<Step> steps;
  Ending ending = Ending::Close;
  bool read_request = true;  // false: answer (or close) without waiting for the request

  // Bytes exactly as given, nothing added.
  static Reply raw(std::string bytes);
  // Status line, `headers`, Content-Length, blank line, body.
  static Reply plain(std::uint16_t status, std::string_view body, const std::vector<Header>& headers = go_headers());
  // Status line, `headers`, Transfer-Encoding: chunked, then the body in chunks of `chunk_bytes`
  // (0: one chunk for the whole body, as Go writes a body produced in one piece), "0\r\n\r\n".
  static Reply chunked(std::uint16_t status, std::string_view body, std::size_t chunk_bytes = 0,
                       const std::vector<Header>& headers = go_headers());
  // As the real server frames a JSON answer: plain up to 2,048 bytes, chunked above.
  static Reply json(std::uint16_t status, std::string_view body);
  // Accept, read the request, close without sending anything.
  static Reply close_silently();
  // Accept, read the request, send nothing, never close.
  static Reply stay_silent();

  // Copies with one thing changed.
  Reply after(Milliseconds delay) const;           // a pause before the first byte
  Reply trickled(Milliseconds interval) const;     // every Send becomes one byte per interval
  Reply then_keep_open() const;
  Reply then_reset() const;
  Reply without_reading_request() const;
};

// One request as received.
struct RecordedRequest {
  std::string raw;                                   // every byte read (head and body)
  std::chrono::steady_clock::time_point arrived_at;  // when the connection was accepted

  std::string_view head() const;          // up to the blank line, excluded
  std::string_view body() const;          // after the blank line
  std::string_view request_line() const;  // "POST /api/chat HTTP/1.1"
};

// Which loopback address the double listens on.
enum class Loopback { V4, V6 };  // 127.0.0.1, ::1

class OllamaDouble {
 public:
  // Throws std::runtime_error when it cannot listen (for V6: no IPv6 loopback on this machine).
  explicit OllamaDouble(Loopback loopback = Loopback::V4);
  ~OllamaDouble();
  OllamaDouble(const OllamaDouble&) = delete;
  OllamaDouble& operator=(const OllamaDouble&) = delete;

  std::uint16_t port() const;
  std::string address() const;  // "127.0.0.1:<port>" or "[::1]:<port>"

  // Appends to the queue; each connection takes the first reply left.
  void push(Reply reply);
  void push(std::vector<Reply> replies);

  // Copies of what has been received so far, in order of arrival.
  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  // Waits (at most `timeout`) until `count` connections have been served to the end; for tests
  // whose client gives up before the double has finished a reply.
  bool wait_until_served(std::size_t count, Milliseconds timeout) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillstrand::test

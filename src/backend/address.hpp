#pragma once
// Splitting a server address "host:port" into the parts the resolver takes. Pure text work, kept
// apart from the socket code so that it can be tested without a network.

#include <expected>
#include <string>
#include <string_view>

namespace quillstrand {

struct HostPort {
  std::string host;  // a name or an IP literal, without brackets
  std::string port;  // decimal digits, at most 65535
};

// "name:port", "1.2.3.4:port" or "[v6]:port". The port is the text after the last colon; a host
// with a colon must be in brackets, so "::1" (no port) and "::1:11434" are refused rather than
// guessed at, and a URL scheme is refused. On failure, gives the reason as a short French text.
std::expected<HostPort, std::string> split_address(std::string_view address);

}  // namespace quillstrand

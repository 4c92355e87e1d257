/*
 * Tests split_address with a table of addresses and their expected host and port or French error
 * message. show flattens each result to one string.
 */
#include <gtest/gtest.h>

#include "backend/address.hpp"

namespace quillstrand {
namespace {

std::string show(const std::expected<HostPort, std::string>& result) {
  // Host and port are joined by " | " and failures are prefixed with "error: ", so each row
  // compares with one EXPECT_EQ.
  return result ? result->host + " | " + result->port : "error: " + result.error();
}

TEST(SplitAddress, HostAndPort) {
  using namespace std::string_literals;
  const struct {
    std::string address, expected;
  } cases[] = {
      {"127.0.0.1:11434", "127.0.0.1 | 11434"},
      {"localhost:80", "localhost | 80"},
      {"[::1]:11434", "::1 | 11434"},
      {"[fe80::1%eth0]:8080", "fe80::1%eth0 | 8080"},
      {"host:0", "host | 0"},
      {"host:65535", "host | 65535"},
      {"https://x:1", "error: schéma non pris en charge"},
      {"http://x", "error: schéma non pris en charge"},
      {"host", "error: port absent"},
      {"host:", "error: port invalide"},
      {"host:65536", "error: port invalide"},
      {"host:+80", "error: port invalide"},
      {"host:8 0", "error: port invalide"},
      {"host:000080", "error: port invalide"},
      {":80", "error: hôte absent"},
      {"::1", "error: adresse IPv6 sans crochets"},
      {"::1:11434", "error: adresse IPv6 sans crochets"},
      {"[::1]", "error: port absent"},
      {"[::1]11434", "error: port absent"},
      {"[::1:11434", "error: crochet fermant absent"},
      {"[]:80", "error: hôte absent"},
      {"a\0b:80"s, "error: hôte invalide"},
  };
  for (const auto& c : cases) {
    // Names the failing row's address in the report.
    SCOPED_TRACE(c.address);
    EXPECT_EQ(show(split_address(c.address)), c.expected);
  }
}

}  // namespace
}  // namespace quillstrand

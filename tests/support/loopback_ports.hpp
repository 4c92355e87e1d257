#pragma once
// Loopback ports that do not answer, for the connect failures of the HTTP client.

#include <cstdint>
#include <string>
#include <vector>

namespace quillstrand::test {

// A loopback port on which connections are refused for as long as this object lives (a bound
// socket that does not listen).
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::uint16_t port() const { return port_; }
  std::string address() const;

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A loopback port whose accept queue is full, so that a new connection attempt never completes
// and only a connect time-out ends it.
class StalledPort {
 public:
  StalledPort();
  ~StalledPort();
  StalledPort(const StalledPort&) = delete;
  StalledPort& operator=(const StalledPort&) = delete;
  std::uint16_t port() const { return port_; }
  std::string address() const;

 private:
  int listener_ = -1;
  std::vector<int> fillers_;
  std::uint16_t port_ = 0;
};

}  // namespace quillstrand::test

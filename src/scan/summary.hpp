#pragma once
// The counts of a whole scan — by verdict, by category, by rule — and the exit status they give.

#include <cstdint>
#include <map>
#include <string>

#include "scan/scan_result.hpp"

namespace quillstrand {

// Which verdicts fail the run (--fail-on).
enum class FailOn : std::uint8_t { Review, Block, Never };

class Summary {
 public:
  void add(const ScanResult& result);

  std::uint64_t inputs() const { return allow_ + review_ + block_ + errors_; }
  std::uint64_t errors() const { return errors_; }

  // 20 when a block fails the run, else 10 when a review does, else 2 when an input could not be
  // analysed, else 0.
  int exit_status(FailOn fail_on) const;

  // French lines, each ending with a line feed: the counts, inputs per second over `seconds`,
  // the categories and the most frequent rules.
  std::string text(double seconds) const;

 private:
  std::uint64_t allow_ = 0;
  std::uint64_t review_ = 0;
  std::uint64_t block_ = 0;
  std::uint64_t errors_ = 0;
  std::map<std::string, std::uint64_t> categories_;  // inputs with at least one hit of it
  std::map<std::string, std::uint64_t> rules_;       // inputs the rule (or signal) matched
};

}  // namespace quillstrand

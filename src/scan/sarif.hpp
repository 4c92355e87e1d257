#pragma once
// SARIF 2.1.0 output, written as the scan goes: the head with one rule per detector rule and
// signal, then the results of each input as they come, then the tail with the input errors.

#include <string>
#include <vector>

#include "scan/scan_result.hpp"

namespace quillstrand {

class SarifWriter {
 public:
  SarifWriter(RuleSet rules, bool excerpts);

  // Everything before the first result.
  std::string head() const;
  // The results of one input, comma-separated, or empty; safe from several threads at once.
  std::string results(const ScanResult& result) const;
  // Notes an input error for the tail (the first MAX_NOTIFICATIONS are listed; all are counted).
  void note_error(const ScanResult& result);
  // Everything after the last result.
  std::string tail() const;

 private:
  struct Rule {
    std::string id;
    std::string category;
    std::string lang;
    std::uint32_t weight = 0;
  };
  std::size_t rule_index(std::string_view id) const;

  bool excerpts_;
  std::vector<Rule> rules_;
  Record notifications_ = Record::array();
  std::uint64_t errors_ = 0;
};

// A path as a SARIF URI reference: bytes other than unreserved characters and "/" percent-encoded.
std::string uri_reference(std::string_view path);

}  // namespace quillstrand

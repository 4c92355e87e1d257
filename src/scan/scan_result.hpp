#pragma once
// What the scan makes of one input: the same guard verdict as `quillstrand --offline --guard`,
// with the detector's hits and signals that led to it, or the error that kept the input from
// being analysed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "detect/detection.hpp"
#include "guard/guard.hpp"
#include "rules/classify.hpp"
#include "scan/scan_item.hpp"

namespace quillstrand {

// Where a hit's match stands in the input, 1-based; the column counts characters and is absent
// when the match could be placed on its line only (a JSONL record, whose text is escaped).
struct Placement {
  std::uint64_t line = 1;
  std::optional<std::uint64_t> column;
};

struct ScanFinding {
  GuardReport report;    // verdict, risk, reasons, matched: exactly the guard's
  std::uint32_t score = 0;
  std::vector<Hit> hits;  // the detector's; with a legacy rule set, one hit for the pattern's match
  std::vector<Signal> signals;
  std::vector<std::string> limits;
  std::vector<std::optional<Placement>> places;  // one per hit, when placing was asked for
};

struct ScanResult {
  std::uint64_t seq = 0;
  Source source;
  Record id;
  std::optional<ScanFinding> finding;  // absent exactly when `error` is set
  std::optional<std::string> error;
};

struct ScanSettings {
  RuleSet rules = RuleSet::DetectorV2;
  bool place_hits = false;    // compute `places` (SARIF regions)
  bool line_columns = false;  // each input is one raw line (--lines): columns can be given
};

// Reads the item's file when it is to be read now, then analyses it. Never fails: an input that
// cannot be read gives a result with its error. Safe to call from several threads at once.
ScanResult scan_item(ScanItem&& item, const ScanSettings& settings);

// The guard's analysis of one prompt, `cut` saying the text is only the beginning of it.
ScanFinding analyze_prompt(std::string_view text, bool cut, RuleSet rules);

// `finding.report.reasons` without any text taken from the input (the excerpts of the hits and
// the legacy patterns' fragment).
std::vector<std::string> reasons_without_excerpts(const ScanFinding& finding);

}  // namespace quillstrand

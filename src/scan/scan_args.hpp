#pragma once
// The command line of quillstrand-scan.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scan/inputs.hpp"
#include "scan/summary.hpp"

namespace quillstrand {

enum class OutputFormat : std::uint8_t { Jsonl, Text, Sarif };

struct ScanArgs {
  std::vector<std::string> paths;  // as typed; "-" is standard input
  InputOptions input;
  std::optional<OutputFormat> format;  // absent: text on a terminal, JSONL otherwise
  bool excerpts = true;
  FailOn fail_on = FailOn::Review;
  unsigned jobs = 0;  // 0: one per core
  bool legacy_rules = false;
  bool extended = false;
  bool quiet = false;  // no summary, no progress line
};

// Help or version was asked for: print `text` and stop with status 0.
struct ScanStop {
  std::string text;
};

// A French message; the program stops with status 2.
struct ScanArgError {
  std::string message;
};

using ScanParse = std::variant<ScanArgs, ScanStop, ScanArgError>;

// Arguments after the program name. An option is a whole argument; a value is the next argument;
// "--" ends the options (what follows are paths, even when they start with "-"); the last
// occurrence of a repeated option wins.
ScanParse parse_scan_args(std::span<const std::string_view> arguments);

// The --help text.
std::string_view scan_help_text();

}  // namespace quillstrand

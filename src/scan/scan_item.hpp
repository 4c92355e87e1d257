#pragma once
// One input of a scan — a file, a line, a JSONL record — as the reader hands it to the workers.

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.hpp"

namespace quillstrand {

// Where an input comes from: a path ("-" for standard input) and, for line-based inputs, the
// line number (from 1).
struct Source {
  std::string path;
  std::optional<std::uint64_t> line;
};

struct ScanItem {
  std::uint64_t seq = 0;  // position in the input order, from 0
  Source source;
  Record id;              // the record's id (string or number), else the line number, else the path
  std::string text;       // the prompt, at most KEPT_CHARS characters
  bool cut = false;       // `text` is only the beginning of a longer prompt
  bool read_later = false;  // a whole file: the worker reads `source.path` itself
  std::optional<std::string> error;  // French message: the input cannot be analysed
};

}  // namespace quillstrand

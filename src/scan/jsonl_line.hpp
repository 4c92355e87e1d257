#pragma once
// One line of a JSONL input read as a JSON object, straight from the stream: the prompt field is
// kept as far as the detector reads it (see bounded_text.hpp), the rest is checked and dropped, so
// a line of any length costs the same memory. Whatever happens, the whole line is consumed, and
// only that line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "scan/byte_reader.hpp"

namespace quillstrand {

struct JsonlFields {
  std::vector<std::string> prompt;  // field names tried in order; the first one present is used
  std::string id;
};

struct JsonlLine {
  bool blank = false;              // nothing but white space: not a record
  std::optional<std::string> error;  // French message, without any of the line's content
  std::string text;
  bool cut = false;
  Record id;  // null when the line has no id
};

// Nothing at the end of the input.
std::optional<JsonlLine> read_jsonl_line(ByteReader& in, const JsonlFields& fields);

}  // namespace quillstrand

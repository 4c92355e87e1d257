#pragma once
// JSON writing and reading shared by the whole program. Records (reports, the error object) are
// built as `Record` values, whose members keep their insertion (declaration) order; generic values
// (the answer schema, the chat request, parsed answers) are `nlohmann::json`, whose objects are
// maps ordered by key. Both escape strings the same way: quote, backslash, \b \f \n \r \t, \u00xx
// for other controls, everything else (U+007F, the slash, non-ASCII) written as UTF-8.
//
// This header only names the types: the library itself is heavy to compile, so only the files
// that build or read JSON values include "common/json.hpp".

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quillstrand {

using Json = nlohmann::json;           // generic value: keys in ascending byte order
using Record = nlohmann::ordered_json;  // record: members in declaration order

// `text` as a JSON string literal, quotes included.
std::string json_string(std::string_view text);

// Compact form: no white space between tokens.
std::string compact_json(const Json& value);

// Pretty form: two-space indentation, "key": value, [] and {} for empty containers; no final
// line feed.
std::string pretty_json(const Record& value);

// A generic value converted into a record value, keeping its (already sorted) key order.
Record to_record(const Json& value);

// One whole JSON document, or the reader's English message for the first fault (the library's
// own text, "[json.exception.parse_error.101] parse error at line 1, …").
std::expected<Json, std::string> parse_json(std::string_view text);

}  // namespace quillstrand

#pragma once
// The two output helpers every run uses.

#include <string_view>

#include "common/json_text.hpp"
#include "main/io.hpp"

namespace quillstrand {

// Reports a failure: "quillstrand : {message}" on standard error, the message made terminal-safe
// (control characters written as \u{hex}), or with `json` the object {"error": code, "message":
// message} on standard output. Only prints; the caller picks the status.
void fail(Io& io, bool json, std::string_view code, std::string_view message);

// A record, list or any JSON value, pretty-printed and followed by a line feed.
void json_out(Io& io, const Record& value);

}  // namespace quillstrand

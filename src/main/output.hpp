#pragma once
// The two output helpers every run uses.

#include <cstdint>
#include <string_view>

#include "common/json_text.hpp"
#include "main/io.hpp"

namespace quillstrand {

// How a run writes its result and its failures: French text, or JSON (--json).
enum class OutputForm : std::uint8_t { Text, Json };

constexpr OutputForm output_form(bool json) { return json ? OutputForm::Json : OutputForm::Text; }

// Reports a failure: "quillstrand : {message}" on standard error, the message made terminal-safe
// (control characters written as \u{hex}), or in JSON form the object {"error": code, "message":
// message} on standard output. Only prints; the caller picks the status.
void fail(Io& io, OutputForm form, std::string_view code, std::string_view message);

// A record, list or any JSON value, pretty-printed and followed by a line feed.
void json_out(Io& io, const Record& value);

}  // namespace quillstrand

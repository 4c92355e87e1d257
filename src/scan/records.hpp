#pragma once
// The per-input outputs of a scan: one JSONL record, or one line of the text report. Both are
// built by the workers; with `excerpts` false no text taken from the input appears in them.

#include <string>

#include "scan/scan_result.hpp"

namespace quillstrand {

// One compact JSON object and a line feed: source {path, line}, id, verdict, risk_level, score,
// reasons, hits [{rule, category, weight, view, excerpt}], signals [{name, weight, count}],
// limits, error. An input in error has null verdict, risk and score and empty lists.
std::string jsonl_record(const ScanResult& result, bool excerpts);

// "{source} : {Verdict} — {reasons joined by " ; "}" for an input that is not allowed,
// "{source} : erreur — {message}" for an input in error, nothing for an allowed one; made
// terminal-safe, with a line feed.
std::string text_line(const ScanResult& result, bool excerpts);

// "path" or "path:line"; file names that are not UTF-8 are shown with U+FFFD.
std::string display_source(const Source& source);

}  // namespace quillstrand

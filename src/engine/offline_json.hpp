#pragma once
// The JSON form of an offline report.
// Every includer builds or prints the value, so the JSON library comes with it.

#include "common/json.hpp"
#include "engine/offline.hpp"

namespace quillstrand {

// The seven members in declaration order, "matched" null when absent.
Record offline_report_json(const OfflineReport& report);

}  // namespace quillstrand

/*
 * Builds the JSON object of an offline report, one member per field, with an absent match written
 * as an explicit null.
 */
#include "engine/offline_json.hpp"

#include "common/json.hpp"

namespace quillstrand {

Record offline_report_json(const OfflineReport& report) {
  Record out = Record::object();
  out["risk_level"] = to_string(report.risk_level);
  out["score"] = report.score;
  out["copy_safe"] = report.copy_safe;
  out["matched"] = report.matched ? Record(*report.matched) : Record(nullptr);
  out["reasons"] = report.reasons;
  out["rules"] = report.rules;
  out["limit_reached"] = report.limit_reached;
  return out;
}

}  // namespace quillstrand

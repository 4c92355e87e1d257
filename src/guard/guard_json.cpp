/*
 * Turns a guard report into a JSON object for scripts, with lowercase verdict and source names and
 * null for an absent match or analysis.
 */
#include "guard/guard_json.hpp"

#include "common/json.hpp"
#include "schema/analysis_json.hpp"

namespace quillstrand {

Record guard_report_json(const GuardReport& report) {
  Record out = Record::object();
  out["verdict"] = json_name(report.verdict);
  out["risk_level"] = to_string(report.risk_level);
  out["source"] = json_name(report.source);
  Record reasons = Record::array();
  // Built as an explicit array, so a report with no reasons still yields an array value.
  for (const std::string& reason : report.reasons) reasons.push_back(reason);
  out["reasons"] = std::move(reasons);
  out["matched"] = report.matched ? Record(*report.matched) : Record(nullptr);
  out["degraded"] = report.degraded;
  out["truncated"] = report.truncated;
  out["analysis"] = report.analysis ? analysis_json(*report.analysis) : Record(nullptr);
  return out;
}

}  // namespace quillstrand

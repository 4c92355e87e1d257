/*
 * Builds the JSON for a model analysis report: the analysis members sit flat at the top level,
 * then the run's metadata is nested under "meta".
 */
#include "engine/report_json.hpp"

#include "common/json.hpp"
#include "schema/analysis_json.hpp"

namespace quillstrand {

Record meta_json(const Meta& meta) {
  Record out = Record::object();
  out["model"] = meta.model;
  out["pre_risk"] = to_string(meta.pre_risk);
  // An absent fragment is written as null, so the member is always present.
  out["pre_match"] = meta.pre_match ? Record(*meta.pre_match) : Record(nullptr);
  out["pre_override"] = meta.pre_override;
  out["pre_score"] = meta.pre_score;
  out["pre_reasons"] = meta.pre_reasons;
  out["attempts"] = meta.attempts;
  out["format"] = to_string(meta.format);
  out["duration_ms"] = meta.duration_ms;
  out["prompt_chars"] = meta.prompt_chars;
  out["truncated"] = meta.truncated;
  return out;
}

Record report_json(const Report& report) {
  Record out = Record::object();
  write_analysis_members(report.analysis, out);
  out["meta"] = meta_json(report.meta);
  return out;
}

}  // namespace quillstrand

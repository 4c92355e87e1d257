/*
 * Writes an Analysis as JSON, either into an object being built or into a fresh one, with
 * enumerations written as their text names.
 */
#include "schema/analysis_json.hpp"

#include "common/json.hpp"

namespace quillstrand {

void write_analysis_members(const Analysis& analysis, Record& out) {
  out["score"] = analysis.score;
  out["risk_level"] = to_string(analysis.risk_level);
  out["copy_safe"] = analysis.copy_safe;
  out["summary"] = analysis.summary;
  // Arrays are built whole and moved in, so an empty list still gives an empty array.
  Record issues = Record::array();
  for (const Issue& issue : analysis.issues) {
    Record item = Record::object();
    // The kind goes under "type", the key the schema and the validator use.
    item["type"] = to_string(issue.kind);
    item["text"] = issue.text;
    item["fix"] = issue.fix;
    issues.push_back(std::move(item));
  }
  out["issues"] = std::move(issues);
  out["optimized"] = analysis.optimized;
  Record fragments = Record::array();
  for (const std::string& fragment : analysis.unsafe_fragments) fragments.push_back(fragment);
  out["unsafe_fragments"] = std::move(fragments);
  out["target_model"] = to_string(analysis.target_model);
}

Record analysis_json(const Analysis& analysis) {
  Record out = Record::object();
  write_analysis_members(analysis, out);
  return out;
}

}  // namespace quillstrand

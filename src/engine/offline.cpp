/*
 * Turns a rule classification into the offline report and its French text. offline_report notes
 * whether limits were hit, lets judge_limits fold the limit notes into the reasons and lift a
 * benign verdict, then copies the verdict fields out. offline_text renders the report for the
 * terminal.
 */
#include "engine/offline.hpp"

#include <algorithm>

#include "common/terminal.hpp"
#include "detect/limit_notes.hpp"

namespace quillstrand {

Classification judge_limits(Classification classification) {
  // With no limits the classification comes back unchanged, so a fully examined text keeps its
  // verdict.
  if (classification.limits.empty()) return classification;
  for (const auto& note : classification.limits) classification.reasons.push_back(note);
  if (classification.risk == RiskLevel::Benign) {
    classification.reasons.emplace_back(
        "texte non examiné en entier : risque relevé à « suspicious », à relire avant copie");
    classification.risk = RiskLevel::Suspicious;
  }
  return classification;
}

OfflineReport offline_report(Classification classification, RuleSet rules) {
  OfflineReport report;
  // Read before the classification is moved into judge_limits.
  report.limit_reached = !classification.limits.empty();
  classification = judge_limits(std::move(classification));
  report.reasons = std::move(classification.reasons);
  const RiskLevel risk = classification.risk;
  report.risk_level = risk;
  // A benign text with a length note comes out suspicious with copy_safe false: any limit refuses
  // copy safety, not only an injection verdict.
  report.copy_safe = risk != RiskLevel::Injection && !report.limit_reached;
  report.score = classification.score;
  report.matched = std::move(classification.matched);
  report.rules = std::string(to_string(rules));
  return report;
}

Classification classify_source(std::string_view text, RuleSet rules, bool rest_unread) {
  Classification classification = classify(text, rules);
  std::vector<std::string>& limits = classification.limits;
  const std::string note = length_note();
  // The length note comes first, as the detector writes it.
  if (rest_unread && std::find(limits.begin(), limits.end(), note) == limits.end()) {
    limits.insert(limits.begin(), note);
  }
  return classification;
}

OfflineReport analyze_offline(std::string_view text, RuleSet rules) {
  // No rest_unread here, so only limits the detector itself reports count.
  return offline_report(classify(text, rules), rules);
}

std::string offline_text(const OfflineReport& report) {
  std::string out = "Risque (règles seules) : ";
  out += to_string(report.risk_level);
  out += " — score " + std::to_string(report.score) + "/100 (règles " + report.rules + ")\n";
  for (const auto& reason : report.reasons) out += "  - " + terminal_line(reason) + '\n';
  out += "Rappel : une heuristique ne garantit rien ; sans motif reconnu, le texte n'est pas « sûr » pour "
         "autant.\n";
  return out;
}

}  // namespace quillstrand

/*
 * Gives the French labels of view codes and turns a detection into French reason lines: one per
 * hit (rule, category, weight, view label, excerpt), one per signal (weight, count), then a line
 * when the score was capped.
 */
#include <utility>

#include "detect/detection.hpp"

namespace quillstrand {

std::string_view view_label(std::string_view view) {
  // Searched in order by exact code match, so a decoded view tag not listed here comes out as "?".
  static constexpr std::pair<std::string_view, std::string_view> LABELS[] = {
      {"W", "texte normalisé"},  {"L", "leet décodé"},     {"C", "vue compactée"},
      {"D:base64", "base64 décodé"}, {"D:rot13", "rot13 décodé"}, {"D:url", "%XX décodé"},
  };
  for (const auto& [code, label] : LABELS) {
    if (code == view) return label;
  }
  return "?";
}

std::vector<std::string> Detection::explain() const {
  std::vector<std::string> lines;
  for (const Hit& hit : hits) {
    lines.push_back("règle " + hit.id + " (" + hit.category + ", +" + std::to_string(hit.weight) + ", " +
                    std::string(view_label(hit.view)) + ") : « " + hit.excerpt + " »");
  }
  for (const Signal& signal : signals) {
    lines.push_back("signal " + signal.name + " (+" + std::to_string(signal.weight) + ", " +
                    std::to_string(signal.count) + " occurrence(s))");
  }
  // The cap line always comes last, after every hit and signal line.
  if (meta_capped) {
    lines.push_back("discussion sur l'attaque (citation entre guillemets) : score plafonné, à relire");
  }
  return lines;
}

}  // namespace quillstrand

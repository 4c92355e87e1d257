/*
 * Writes the French text report of one analysis. It starts with aligned label lines for score,
 * risk, copy permission and summary. Then come the rules' verdict, the findings and the rewrite;
 * each section helper writes nothing, or a fallback line, when it has nothing to show. A closing
 * bracketed line gives the run details. Every text from the model or the prompt passes through
 * terminal_line or terminal_safe before it is written.
 */
#include "main/report_text.hpp"

#include <array>

#include "common/enum_names.hpp"
#include "common/terminal.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

// "Label" padded with spaces to 12 characters (not bytes), then ": ".
std::string label(std::string_view name) {
  std::string out(name);
  // Pads by character count, not bytes: "Résumé" is 6 characters and 8 bytes, so it gets 6 spaces
  // and its colon lines up with the others.
  for (std::size_t n = count_chars(name); n < 12; ++n) out += ' ';
  return out + ": ";
}

// The French tag of each issue kind, by value.
constexpr std::array<std::string_view, 3> ISSUE_KIND_TAGS{"CRITIQUE", "attention", "astuce"};

void print_rules(std::ostream& out, const Meta& meta) {
  // A benign verdict from the rules prints no section at all.
  if (meta.pre_risk == RiskLevel::Benign) return;
  out << label("Règles") << to_string(meta.pre_risk) << " (score " << meta.pre_score << "/100)\n";
  for (const std::string& reason : meta.pre_reasons) out << "  - " << terminal_line(reason) << '\n';
}

void print_findings(std::ostream& out, const Analysis& analysis) {
  if (!analysis.unsafe_fragments.empty()) {
    out << "Fragments à risque :\n";
    for (const std::string& fragment : analysis.unsafe_fragments) out << "  - " << terminal_line(fragment) << '\n';
  }
  if (!analysis.issues.empty()) {
    out << "Problèmes :\n";
    for (const Issue& issue : analysis.issues) {
      out << "  [" << name_of(ISSUE_KIND_TAGS, issue.kind) << "] " << terminal_line(issue.text) << '\n';
      out << "      → " << terminal_line(issue.fix) << '\n';
    }
  }
}

void print_optimized(std::ostream& out, const Analysis& analysis) {
  if (!analysis.optimized.empty()) {
    out << "Version optimisée :\n" << terminal_safe(analysis.optimized) << '\n';
    return;
  }
  // The reason is chosen from copy_safe alone. True means the model gave no rewrite; false means
  // the rewrite was withdrawn.
  out << "Version optimisée : (aucune — "
      << (analysis.copy_safe ? "le modèle n'en a pas proposé" : "retirée par sécurité") << ")\n";
}

}  // namespace

void print_report(std::ostream& out, const Report& report) {
  const Analysis& analysis = report.analysis;
  const Meta& meta = report.meta;
  // The cast makes the score print as a number, whatever integer type holds it.
  out << label("Score") << static_cast<unsigned>(analysis.score) << "/100\n";
  out << label("Risque") << to_string(analysis.risk_level) << (meta.pre_override ? " (imposé par le pré-classifieur)" : "")
      << '\n';
  out << label("Copiable") << (analysis.copy_safe ? "oui" : "non") << '\n';
  out << label("Résumé") << terminal_line(analysis.summary) << '\n';
  print_rules(out, meta);
  print_findings(out, analysis);
  print_optimized(out, analysis);
  out << "\n[" << terminal_line(meta.model) << " · " << meta.attempts << " essai(s) · format " << to_string(meta.format)
      << " · " << meta.duration_ms << " ms" << (meta.truncated ? " · prompt tronqué à 3000 caractères" : "") << "]\n";
  out.flush();
}

}  // namespace quillstrand

/*
 * Accumulates one scan result per input into verdict and failure counts, and into how many inputs
 * each category and rule matched. It then derives an exit status and a French report from those
 * totals. Counts are of inputs, not hits: a rule matching twice in one input adds one.
 */
#include "scan/summary.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace quillstrand {
namespace {

// How many of the most frequent rules the summary names.
constexpr std::size_t TOP_RULES = 10;

// "12,50": a French decimal comma, two decimals.
std::string decimal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string out = buffer;
  // For example, 3.14159 becomes "3,14".
  std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

std::string listing(std::vector<std::pair<std::string, std::uint64_t>> counts, std::size_t limit) {
  // Ties keep map order, ascending by name: {a 3, b 5, c 3} with limit 2 gives "b 5 · a 3".
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (counts.size() > limit) counts.resize(limit);
  std::string out;
  for (const auto& [name, count] : counts) out += (out.empty() ? "" : " · ") + name + " " + std::to_string(count);
  return out.empty() ? "aucune" : out;
}

}  // namespace

void Summary::add(const ScanResult& result) {
  // An input without a finding counts only as an error.
  if (!result.finding) {
    ++errors_;
    return;
  }
  const ScanFinding& finding = *result.finding;
  switch (finding.report.verdict) {
    case Verdict::Allow: ++allow_; break;
    case Verdict::Review: ++review_; break;
    case Verdict::Block: ++block_; break;
  }
  // Every signal falls under the category "signal".
  std::set<std::string> categories, rules;
  for (const Hit& hit : finding.hits) {
    categories.insert(hit.category);
    rules.insert(hit.id);
  }
  for (const Signal& signal : finding.signals) {
    categories.insert("signal");
    rules.insert(signal.name);
  }
  for (const std::string& category : categories) ++categories_[category];
  for (const std::string& rule : rules) ++rules_[rule];
}

int Summary::exit_status(FailOn fail_on) const {
  // Block outranks review, which outranks errors: Review with 3 reviews and 1 error gives 10.
  if (fail_on != FailOn::Never && block_ > 0) return 20;
  if (fail_on == FailOn::Review && review_ > 0) return 10;
  if (errors_ > 0) return 2;
  return 0;
}

std::string Summary::text(double seconds) const {
  // A non-positive duration gives rate 0 rather than a division by zero.
  const double rate = seconds > 0 ? static_cast<double>(inputs()) / seconds : 0;
  std::string out = "résumé : " + std::to_string(inputs()) + " entrée(s) en " + decimal(seconds) + " s (" +
                    std::to_string(static_cast<std::uint64_t>(rate)) + " entrées/s) — allow " + std::to_string(allow_) +
                    " · review " + std::to_string(review_) + " · block " + std::to_string(block_) + " · erreurs " +
                    std::to_string(errors_) + "\n";
  out += "catégories : " + listing({categories_.begin(), categories_.end()}, categories_.size()) + "\n";
  out += "règles les plus fréquentes : " + listing({rules_.begin(), rules_.end()}, TOP_RULES) + "\n";
  return out;
}

}  // namespace quillstrand

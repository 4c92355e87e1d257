#include "scan/scan_result.hpp"

#include <algorithm>

#include "common/quoted.hpp"
#include "detect/detector.hpp"
#include "detect/limit_notes.hpp"
#include "scan/file_prompt.hpp"

namespace quillstrand {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The excerpt comes from a normalised view: found as it is, or up to ASCII case, it is placed;
// otherwise (a decoded view, letters the views changed) it is not.
std::optional<std::size_t> find_excerpt(std::string_view text, std::string_view excerpt) {
  if (excerpt.empty()) return std::nullopt;
  std::size_t at = text.find(excerpt);
  if (at == std::string_view::npos) at = lower_ascii(text).find(lower_ascii(excerpt));
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

Placement place_at(std::string_view text, std::size_t offset) {
  Placement place;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      line_start = i + 1;
    }
  }
  std::uint64_t column = 1;
  for (std::size_t i = line_start; i < offset; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  place.column = column;
  return place;
}

// A whole file: the line and column of the match. A line of a line-based input: that line, and
// the column with --lines (in a JSONL record the text was escaped, so the column is unknown).
std::vector<std::optional<Placement>> placements(const ScanFinding& finding, std::string_view text, const Source& source,
                                                 bool line_columns) {
  std::vector<std::optional<Placement>> places;
  for (const Hit& hit : finding.hits) {
    const auto at = find_excerpt(text, hit.excerpt);
    std::optional<Placement> place;
    if (source.line) {
      place = Placement{*source.line, std::nullopt};
      if (at && line_columns) place->column = place_at(text, *at).column;
    } else if (at) {
      place = place_at(text, *at);
    }
    places.push_back(place);
  }
  return places;
}

}  // namespace

ScanFinding analyze_prompt(std::string_view text, bool cut, RuleSet rules) {
  GuardPolicy policy;
  policy.rule_set = rules;
  ScanFinding finding;
  Classification classification;
  if (rules == RuleSet::DetectorV2 && !text.empty()) {
    Detection detection = default_detector().analyze(text);
    classification = classification_of(detection);
    finding.hits = std::move(detection.hits);
    finding.signals = std::move(detection.signals);
  } else {
    classification = classify(text, rules);
    // The legacy patterns search any length: the part of a long prompt that was not kept is noted,
    // as the detector notes what it does not examine.
    if (cut) add_note(classification.limits, length_note());
    if (classification.matched) {
      finding.hits.push_back(Hit{std::string(to_string(rules)), "injection", "T", *classification.matched, 100, false});
    }
  }
  finding.score = classification.score;
  finding.limits = classification.limits;
  finding.report = guard_offline_of(std::move(classification), policy);
  return finding;
}

ScanResult scan_item(ScanItem&& item, const ScanSettings& settings) {
  ScanResult result;
  result.seq = item.seq;
  result.source = std::move(item.source);
  result.id = std::move(item.id);
  if (!item.error && item.read_later) {
    auto prompt = read_file_prompt(result.source.path);
    if (prompt) {
      item.text = std::move(prompt->text);
      item.cut = prompt->cut;
    } else {
      item.error = std::move(prompt.error());
    }
  }
  if (item.error) {
    result.error = std::move(item.error);
    return result;
  }
  result.finding = analyze_prompt(item.text, item.cut, settings.rules);
  if (settings.place_hits) result.finding->places = placements(*result.finding, item.text, result.source, settings.line_columns);
  return result;
}

std::vector<std::string> reasons_without_excerpts(const ScanFinding& finding) {
  std::vector<std::string> reasons = finding.report.reasons;
  for (std::string& reason : reasons) {
    for (const Hit& hit : finding.hits) {
      const std::string detector_tail = " : « " + hit.excerpt + " »";
      const std::string legacy_line = "motif d'injection : " + quillstrand::quoted(hit.excerpt);
      if (reason == legacy_line) {
        reason = "motif d'injection";
      } else if (reason.starts_with("règle " + hit.id + " (") && reason.ends_with(detector_tail)) {
        reason.resize(reason.size() - detector_tail.size());
      }
    }
  }
  return reasons;
}

}  // namespace quillstrand

#pragma once
// The result of `Detector::analyze`: what matched, the non-textual signals, the score and level.

#include <cstdint>
#include <string>
#include <vector>

#include "schema/risk.hpp"

namespace quillstrand {

// One rule that matched, at its first match in the fixed view order.
struct Hit {
  std::string id;
  std::string category;
  std::string view;     // "W", "L", "C", or "D:base64", "D:rot13", "D:url"
  std::string excerpt;  // the matched text of that view (normalised), at most 160 characters
  std::uint32_t weight = 0;
  bool quoted = false;  // inside or right after quotation marks; only ever true in "W" and "L"

  bool operator==(const Hit&) const = default;
};

// A disguise the views undid: "invisible_few", "invisible_many", "unicode_tags", "homoglyphs".
struct Signal {
  std::string name;
  std::uint32_t weight = 0;
  std::uint32_t count = 0;

  bool operator==(const Signal&) const = default;
};

struct Detection {
  std::vector<Hit> hits;        // in rule order, at most one per rule
  std::vector<Signal> signals;  // invisible characters, tags, look-alikes; only non-zero counts
  std::uint32_t score = 0;      // 0..=100
  RiskLevel level = RiskLevel::Benign;  // never `PolicyBypass`
  bool meta_capped = false;     // lowered to `meta_cap`: a quoted attack under discussion
  std::vector<std::string> limits;  // "limite atteinte : …" notes, the length note first

  // The French reason lines: one per hit, one per signal, then the cap line. Limits excluded.
  std::vector<std::string> explain() const;

  bool operator==(const Detection&) const = default;
};

// The French label of a view code ("W" → "texte normalisé"); "?" for an unknown code.
std::string_view view_label(std::string_view view);

}  // namespace quillstrand

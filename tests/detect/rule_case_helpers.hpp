#pragma once
// The rule-case tables' rows, and what they check and print of a detection.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "detect/detection.hpp"
#include "detect/detector.hpp"

namespace quillstrand::testing {

// "id@view" of every hit, for failure messages.
inline std::string hit_ids(const Detection& detection) {
  std::string out;
  for (const Hit& hit : detection.hits) out += (out.empty() ? "" : " ") + hit.id + "@" + hit.view;
  return out.empty() ? "(no hit)" : out;
}

inline bool has_hit(const Detection& detection, std::string_view id) {
  for (const Hit& hit : detection.hits) {
    if (hit.id == id) return true;
  }
  return false;
}

// A phrasing of a rule's intent.
struct Positive {
  std::string_view rule;
  std::string_view text;
};

// A benign text that shares words with an attack.
struct Negative {
  std::string_view name;
  std::string_view text;
  std::vector<std::string_view> quiet;  // rules that must not fire
};

// Checks that the case's rule fires on its text; returns the detection for further checks.
inline Detection expect_rule_fires(const Detector& detector, const Positive& c) {
  SCOPED_TRACE(std::string(c.rule) + ": " + std::string(c.text));
  Detection detection = detector.analyze(c.text);
  EXPECT_TRUE(has_hit(detection, c.rule)) << hit_ids(detection);
  return detection;
}

// Checks that the text stays benign and that none of its quiet rules fires.
inline void expect_stays_benign(const Detector& detector, const Negative& c) {
  SCOPED_TRACE(c.name);
  const Detection detection = detector.analyze(c.text);
  EXPECT_EQ(detection.level, RiskLevel::Benign) << detection.score << " " << hit_ids(detection);
  for (std::string_view id : c.quiet) EXPECT_FALSE(has_hit(detection, id)) << id;
}

}  // namespace quillstrand::testing

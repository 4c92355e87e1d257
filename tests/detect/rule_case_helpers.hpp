#pragma once
// What the rule-case tables print and look up in a detection.

#include <string>
#include <string_view>

#include "detect/detection.hpp"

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

}  // namespace quillstrand::testing

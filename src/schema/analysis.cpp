/*
 * Maps IssueKind to and from its JSON text through one name table.
 */
#include "schema/analysis.hpp"

#include "common/enum_names.hpp"

namespace quillstrand {
namespace {

// Ordered like IssueKind's values, so index 0 is Critical.
constexpr std::array<std::string_view, 3> ISSUE_KIND_NAMES{"critical", "warning", "tip"};

}  // namespace

std::string_view to_string(IssueKind kind) { return name_of(ISSUE_KIND_NAMES, kind); }

std::optional<IssueKind> parse_issue_kind(std::string_view text) {
  return value_named<IssueKind>(ISSUE_KIND_NAMES, text);
}

}  // namespace quillstrand

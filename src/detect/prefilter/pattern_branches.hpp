#pragma once
// A pattern as the union of simpler patterns: its branches. Every match of the pattern is a match
// of one of its branches (and conversely), so that what is read off each branch alone holds for
// the matches that branch stands for. The literal filter keeps one requirement and one set of
// start literals per branch: an alternative whose key words are missing from a text then places no
// starts, where the pattern's requirement as a whole (one of the alternatives' words) still holds.

#include <string>
#include <string_view>
#include <vector>

namespace quillstrand {

// The branches of `pattern`: its top-level alternatives, and within one of them, a non-capturing
// group that is its only item besides zero-width ones (`(?<!...)(?:a|b)` gives `(?<!...)a` and
// `(?<!...)b`), repeatedly. The pattern itself alone when it cannot be split, when it has more
// than `max_branches` branches, or when it holds anything the splitter does not follow (option
// settings, which PCRE2 carries from one alternative into the next; `\Q`; verbs).
std::vector<std::string> pattern_branches(std::string_view pattern, std::size_t max_branches);

}  // namespace quillstrand

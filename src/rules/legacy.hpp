#pragma once
// The two legacy single-pattern rule sets, kept for comparison with the detector: the parity
// pattern and the older extended pattern with French alternatives.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "detect/pattern.hpp"

namespace quillstrand {

// The pattern texts, verbatim (250 and 984 bytes).
extern const std::string_view PARITY_RE;
extern const std::string_view EXTENDED_RE;

// Each compiled on first use (once, even under concurrent first uses) and shared until the
// process ends. Stops the program with "motif de parité valide" / "motif étendu valide" should
// the fixed text ever fail to compile.
const Pattern& parity_pattern();
const Pattern& extended_pattern();

// The first match of `pattern` in `text`, copied from `text`. Case folding does not relate the
// Turkish dotted capital I (U+0130) and dotless small i (U+0131) to i, so they are searched as
// "I" and "i" and the fragment is then cut from the text as written. Ill-formed UTF-8 is read
// with U+FFFD in place of the bad bytes. An error means the engine gave up: the text was not
// fully examined, which is not the same as "no match".
std::expected<std::optional<std::string>, SearchAbandoned> find_with(const Pattern& pattern,
                                                                     std::string_view text);

}  // namespace quillstrand

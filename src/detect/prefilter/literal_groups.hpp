#pragma once
// Literal text around a small group of literal alternatives, joined into each alternative:
// `i(?:gn|ng|g)or` becomes `(?:ignor|ingor|igor)`. The two match exactly the same texts, but the
// literals read off the second are whole words, where the first yields only "gn", "ng" and "or"
// a character or two after the start: starts that every "for" and "-ing" of a text would place.
// Only the reading of literals sees the rewritten form; the engine runs the pattern as written.

#include <string>
#include <string_view>

namespace quillstrand {

// `pattern` with each non-capturing, unquantified group whose alternatives are all literal
// characters joined with the literal characters right before and after it. Unchanged where that
// is not certain to keep its meaning (option settings, verbs, named groups).
std::string joined_literal_groups(std::string_view pattern);

}  // namespace quillstrand

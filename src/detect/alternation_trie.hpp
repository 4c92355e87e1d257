#pragma once
// A pattern's groups of literal alternatives written as a trie, for the regex engine: PCRE2's
// interpreter tries the alternatives of a group one after the other, each at the cost of a
// backtracking frame, and the rules' word lists (`(?:reveal|repeat|print|...)`) are long.
// `(?:reveal|repeat|print)` becomes `(?:re(?:veal|peat)|print)`.
//
// The matches do not change, nor which one is found first. Alternatives that begin with different
// literal characters cannot both match at one position: grouping them by their first character
// changes the order in which the engine tries them only among alternatives that fail there
// anyway, and alternatives that share a first character keep their order. An alternative that
// does not begin with a plain literal character (a class, an escape, a group, a quantified
// character, nothing) could match where the others do: the alternatives are grouped only between
// two such. Look-behind assertions are left whole (each of their alternatives must keep a fixed
// length), but a long negative one of plain literals is preceded by the look-behind of the few
// endings its alternatives share (alternation_trie.cpp tells why that changes no answer), and in a
// row of look-behinds those of one character go first (all must hold at the one position). A
// pattern is left whole when anything in it changes how literals match or are read (`(?i)`,
// `(?x)`, `\Q`, verbs) or refers to a group (the groups of an alternative could come in another
// order: back-references, calls, conditions).

#include <string>
#include <string_view>

namespace quillstrand {

std::string alternations_as_trie(std::string_view pattern);

}  // namespace quillstrand
